#pragma once
// Renaming a menu bar and a dialog from the translation table. Menus are matched by the start of
// their text (a leading '&' ignored), dialogs by the start of their caption and their controls by
// the "controlId" property, in id order; edit, combo and list boxes are left alone.

class CLanguageTable;
class QMenuBar;
class QWidget;

void TranslateMenu(const CLanguageTable& table, QMenuBar* menu);
void TranslateWindow(const CLanguageTable& table, QWidget* window);
