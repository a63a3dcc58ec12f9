/*
 * Tests the name-list helpers: SortTexts and ReverseTexts on a TextList, and ListSubfolders and
 * ListFiles on a folder tree built under the run folder. The listing test deletes and rebuilds its
 * tree first, so an earlier run cannot change the counts.
 */
#include "name_lists.h"

#include <gtest/gtest.h>

#include <fstream>

#include "file_helpers.h"
#include "run_folder.h"
#include "shell_folders.h"

namespace {

TEST(NameLists, SortAscendingReversedAndIgnoringCase) {
    TextList list = {"b", "A", "c", "a", "B"};
    // The default sort compares bytes, so uppercase comes first; true reverses the order, and the
    // third argument ignores case, which leaves b and c last.
    SortTexts(list);
    EXPECT_EQ(list, (TextList{"A", "B", "a", "b", "c"}));
    SortTexts(list, true);
    EXPECT_EQ(list, (TextList{"c", "b", "a", "B", "A"}));
    TextList mixed = {"b", "A", "c", "a"};
    SortTexts(mixed, false, true);
    EXPECT_EQ(mixed[2], "b");
    EXPECT_EQ(mixed[3], "c");
    ReverseTexts(mixed);
    EXPECT_EQ(mixed[0], "c");
}

TEST(NameLists, FilesAndSubfoldersOfAFolder) {
    const std::string root = RunFolder() + "\\listing";
    forms::DeleteFolderTree(root);
    EnsureDirectory(root + "\\sub\\deeper\\");
    EnsureDirectory(root + "\\空\\");
    for (const char* name : {"\\b.txt", "\\a.dat", "\\sub\\c.txt", "\\sub\\deeper\\d.txt"})
        std::ofstream(root + name) << "x";
    TextList folders;
    // Only the two direct subfolders are counted, not deeper, and the count is returned.
    EXPECT_EQ(ListSubfolders(root, folders, false, true), 2);
    EXPECT_EQ(folders, (TextList{"sub", "空"}));
    // The list is emptied before filling, so stale does not survive.
    TextList files = {"stale"};
    EXPECT_EQ(ListFiles(root, "*.*", files, false, true), 2);
    EXPECT_EQ(files, (TextList{"a.dat", "b.txt"}));
    TextList all;
    // This call reaches into subfolders and returns full paths, sorted here before comparing.
    EXPECT_EQ(ListFiles(root, "*.txt", all, true, false, true), 3);
    SortTexts(all);
    EXPECT_EQ(all, (TextList{root + "\\b.txt", root + "\\sub\\c.txt", root + "\\sub\\deeper\\d.txt"}));
}

}  // namespace
