// The uninstaller's deletions under Wine on a tree whose links make_link_tree.py made on the
// Linux side: what a link points at is never touched, the link itself stays and is reported.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "link_free_path.h"
#include "link_free_removal.h"

namespace fs = std::filesystem;

namespace {

// The tree lies in the working folder: inst is where the removals happen, outside holds the files
// its links point at.
std::wstring Inst() { return (fs::current_path() / "tree" / "inst").wstring(); }
fs::path Outside() { return fs::current_path() / "tree" / "outside"; }

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Listed(const std::wstring& relative) { return IsListed(JoinPath(Inst(), relative)); }

void ExpectOutsideWhole() {
    EXPECT_EQ(Contents(Outside() / "victim.txt"), "keep");
    EXPECT_EQ(Contents(Outside() / "folder" / "inner.txt"), "keep too");
}

// WalkWithoutLinks reports kLink at the first link met, whether a folder on the way, the last
// entry or the given path itself, kMissing when a part does not exist, and kDirect otherwise, with
// final_path equal to what FinalPathOf gives for the joined path.
TEST(LinkFreePath, AWalkStopsAtTheFirstLinkAndGivesTheFinalPathOfADirectOne) {
    EXPECT_EQ(WalkWithoutLinks(Inst(), {L"through", L"inner.txt"}).reach, PathReach::kLink);
    EXPECT_EQ(WalkWithoutLinks(Inst(), {L"alias.txt"}).reach, PathReach::kLink);
    EXPECT_EQ(WalkWithoutLinks(JoinPath(Inst(), L"through")).reach, PathReach::kLink) << "the folder itself";
    EXPECT_EQ(WalkWithoutLinks(Inst(), {L"no such", L"x"}).reach, PathReach::kMissing);
    const PathWalk direct = WalkWithoutLinks(Inst(), {L"data", L"sub", L"b.txt"});
    ASSERT_EQ(direct.reach, PathReach::kDirect);
    EXPECT_TRUE(SamePath(direct.final_path, FinalPathOf(JoinPath(Inst(), L"data\\sub\\b.txt"))));
}

// Plain and read-only files and empty folders all end with kGone, and an entry that never existed
// counts as kGone too.
TEST(LinkFreeRemoval, FilesAndEmptyFoldersGoReadOnlyOrNot) {
    for (const wchar_t* name : {L"plain.txt", L"readonly.txt", L"empty"}) {
        EXPECT_EQ(RemoveBelow(Inst(), {name}), Removal::kGone) << name;
        EXPECT_FALSE(Listed(name)) << name;
    }
    EXPECT_EQ(RemoveBelow(Inst(), {L"never there"}), Removal::kGone);
}

// A link on the way or at the end stops the removal with kLink; the link stays listed and the
// files outside keep their contents.
TEST(LinkFreeRemoval, AnEntryBehindALinkOrALinkItselfIsLeftAndReported) {
    EXPECT_EQ(RemoveBelow(Inst(), {L"through", L"inner.txt"}), Removal::kLink);
    EXPECT_EQ(RemoveBelow(Inst(), {L"alias.txt"}), Removal::kLink);
    EXPECT_EQ(RemoveBelow(Inst(), {L"through"}), Removal::kLink);
    EXPECT_TRUE(Listed(L"alias.txt") && Listed(L"through"));
    ExpectOutsideWhole();
}

// Every file reachable without crossing a link is deleted; the links, and with them their folders,
// stay, so the result is kLeft.
TEST(LinkFreeRemoval, ATreeLosesAllButItsLinksWhichKeepWhatTheyPointAt) {
    EXPECT_EQ(RemoveTreeBelow(Inst(), {L"data"}), Removal::kLeft);
    EXPECT_FALSE(Listed(L"data\\a.txt"));
    EXPECT_FALSE(Listed(L"data\\sub\\b.txt"));
    EXPECT_TRUE(Listed(L"data\\linked_file"));
    EXPECT_TRUE(Listed(L"data\\sub\\linked_folder"));
    ExpectOutsideWhole();
}

}  // namespace
