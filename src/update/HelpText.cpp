/*
 * Builds the help page from a fixed HTML template and three caller-supplied texts. The template is
 * created once, on the first call, and each call works on a filled copy.
 */
#include "update/HelpText.h"

namespace tavrin {

QString helpGuideHtml(const QString& website, const QString& developer, const QString& supportGroup)
{
    static const QString pattern = QStringLiteral(
        "<h3>快速上手</h3>"
        "<ol>"
        "<li>在「客户信息管理」维护档案；右键可上移/下移/置顶/行色/字号/拉黑/删除（删除后可短时撤销）。</li>"
        "<li>设置中可开关「每日知识提醒」，并编辑启动知识清单。</li>"
        "<li>「录跟进」填写下次回访日；到期后顶部铃铛与「待回访清单」会提示。</li>"
        "<li>「录订单」可维护总额/已收；点「明细」录入收款流水。</li>"
        "<li>「全年回款表」按月汇总成交与回款；金额单位在设置中心修改。</li>"
        "<li>「工作单」可从销售订单生成并编辑发货计划。</li>"
        "<li>「设备管理」维护型号库，供订单选用。</li>"
        "<li>「网址收藏」管理常用站点；设置中心可备份/恢复数据库。</li>"
        "<li>「用户中心」可设置署名、访问密码。</li>"
        "</ol>"
        "<h3>数据位置</h3>"
        "<p>默认优先使用环境变量 <b>CORVELLO_DATA_DIR</b> 指定的目录存放数据库与附件；未设置时使用 "
        "<b>~/.local/share/Corvello</b>。位置配置保存在同目录 <code>runtime_location.json</code>，升级不会覆盖业务数据。</p>"
        "<h3>支持</h3>"
        "<p>官网：<a href=\"%1\">%1</a><br/>开发者：%2 · QQ群：%3</p>");
    // Escaping comes before filling because the template's own tags must stay markup.
    // toHtmlEscaped converts double quotes too, so the website cannot end the href attribute
    // early.
    return pattern.arg(website.toHtmlEscaped(), developer.toHtmlEscaped(), supportGroup.toHtmlEscaped());
}

} // namespace tavrin
