#pragma once

#include <QString>
#include <QStringList>

namespace tavrin {

class SettingsService;

// The daily knowledge tip: one item of a user-editable list per start, the next one each time.

bool isDailyKnowledgeEnabled(const SettingsService& settings);
void setDailyKnowledgeEnabled(SettingsService& settings, bool enabled);

// The first existing list among firstFolder, secondFolder, secondFolder/assets, the program
// folder and its assets folder; when none exists, the path in firstFolder (where a save
// creates it). An empty programFolder means the running executable's folder.
QString findKnowledgeFile(const QString& firstFolder, const QString& secondFolder,
                          const QString& programFolder = QString());
QString readKnowledgeFile(const QString& path); // empty when unreadable
// Replaces the file whole through a temporary file, so a failed write keeps the old list.
bool writeKnowledgeFile(const QString& path, const QString& text, QString* error = nullptr);
// Items begin at markers like 【001】; without markers every non-empty, non-# line is one.
// A title line before the items is no item, even when it shows a marker as an example.
QStringList parseKnowledgeItems(const QString& text);
// The item to show now (empty for an empty list) and the stored position moves on.
QString nextKnowledgeItem(SettingsService& settings, const QStringList& items);

} // namespace tavrin
