/*
 * Asks once whether to associate magnet links: a refusal is saved so the question is not repeated,
 * and an acceptance runs the association helper and reports the outcome in a toast.
 */
#include "association_prompt.h"

#include "magnet_association.h"
#include "message_box.h"
#include "settings_record.h"
#include "toast_window.h"

void PromptMagnetAssociation() {
    if (app_settings.system.alerted_union_magnet || app_settings.system.is_union_magnet) return;
    if (!forms::AskOkCancel("检测到您未关联磁力链接，是否立即进行关联？（可直接点击磁力链接调起Velmora下载器）",
                            "磁力关联出错")) {
        app_settings.system.alerted_union_magnet = true;
        SaveSettings();
        return;
    }
    RunAssociationHelper("set");
    // Success is judged by the setting as it stands after the helper returns.
    if (app_settings.system.is_union_magnet) {
        ShowToast("关联成功！", false);
    } else {
        ShowToast("关联失败！可能有杀毒软件拦截，请关掉并重试！", true);
    }
}
