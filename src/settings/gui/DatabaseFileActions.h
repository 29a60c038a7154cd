#pragma once

#include <QString>

class QWidget;

namespace tavrin {

class AppContext;

// The whole-file operations on the open book, shared by the backup page and the settings
// page. Each talks to the user through message boxes parented to `parent`.

// The texts in which the two pages differ.
struct DatabaseActionTexts
{
    QString alignQuestion;
    QString moveTitle;
    QString moveQuestion; // %1 the data folder, %2 the chosen folder
    bool moveNativePaths = true;
    QString moveLaterTitle;
    QString moveLaterText;
};

DatabaseActionTexts backupPageTexts();
DatabaseActionTexts settingsPageTexts();

void backupOpenBook(AppContext& context, QWidget* parent);
void restoreOpenBook(AppContext& context, QWidget* parent);
void alignDealData(AppContext& context, QWidget* parent, const DatabaseActionTexts& texts);
void switchOpenDatabase(AppContext& context, QWidget* parent);
void changeDataLocation(AppContext& context, QWidget* parent, const DatabaseActionTexts& texts);

} // namespace tavrin
