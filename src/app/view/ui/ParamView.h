#pragma once
// The pane in the middle of the parameter row: the document's current group as one page, drawn
// into an off-screen bitmap and copied to the screen, scrolled by its bars, the wheel and a drag
// with the right button, clicked into (a value opens its editor, a description the item's
// manual), and printed. The special pages get the mouse input by the kind of page drawn last.
// Its logic is CParamViewCore and, for the in-place editors, CParamViewEditor; the frame sets the
// document, the connected flag and the editor's frame.

#include "app/view/ParamViewCore.h"
#include "app/view/ParamViewEditor.h"
#include "app/view/RightDrag.h"
#include "platform/Bitmap.h"
#include "shell/PageEditor.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <functional>

class CEditorList;
class QLineEdit;
class QPrinter;

class CParamView : public QAbstractScrollArea, public shell::IPageEditor, private IParamViewEditorControls {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 103;
    // A group being read is drawn again after this pause.
    static constexpr int kRedrawPauseMs = 20;

    explicit CParamView(QWidget* parent = nullptr);
    ~CParamView() override;

    void SetDocument(IParamViewDocument* document);
    void SetConnected(bool connected) { m_core.View().connected = connected; }
    CParamViewCore& Core() { return m_core; }
    CParamViewEditor& Editor() { return m_editor; }
    QLineEdit& EditBox() { return *m_editBox; }
    CEditorList& EditList() { return *m_list; }
    bool IsDrawing() const { return m_core.IsDrawing(); }
    bool IsBusy() const { return m_core.IsBusy(); }
    void ResetState();

    // The header printed above each page (the caption pane's drawing); none by default.
    void SetCaptionDrawing(std::function<void(platform::CCanvas&)> draw) { m_drawCaption = std::move(draw); }
    // The group list, which takes the arrow keys while no editor is open; true when it took one.
    void SetGroupListKeys(std::function<bool(int key)> keys) { m_groupListKeys = std::move(keys); }

    // The print command: the print dialog, then the pages. "Could not start print job." when
    // the printer refuses.
    void OnFilePrint();
    // The current group onto the printer's sheets; the sheets printed, -1 when the job could
    // not start.
    int PrintPages(QPrinter& printer);

    // Where an in-place editor starts and ends (CParamViewEditor::BeginEdit); every request is
    // told by editRequested.
    virtual void BeginEdit(CParamGroup* group, CParameter* item, int element, int rightX, int topY, int width);
    void EndEdit() { m_editor.EndEdit(); }
    bool IsEditing() const { return m_editor.IsOpen(); }
    CParameter* EditedItem() const { return m_editor.IsOpen() ? m_editor.CurrentItem() : nullptr; }
    int EditedElement() const { return m_editor.CurrentElement(); }

    // shell::IPageEditor: a display item of the page opens the editor.
    bool IsAvailable() const override { return true; }
    void BeginEdit(CParameter& item, int element, int rightX, int topY, int width) override;

Q_SIGNALS:
    void editRequested(CParameter* item, int element, int rightX, int topY);
    void manualRequested(CParameter* item);
    void silentWriteRequested();
    void flaggedGroupsReadRequested();
    void helpContextRequested(int context);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateScrollRanges();
    void SyncViewState();
    // The messages the drawing met, shown once the paint has returned.
    void ShowReportsAfterPaint();
    void LeftButtonUp(QMouseEvent* event);
    void Act(const PageClick& click);
    void CreateEditors();

    // IParamViewEditorControls.
    int EditFontHeight() const override;
    void ShowEditBox(const EditorRect& place, const std::u16string& text) override;
    void ReplaceEditText(const std::u16string& text) override;
    void ShowList(const EditorRect& place, const std::vector<std::u16string>& entries, int selected) override;
    void SelectListEntry(int index) override;
    void HideEditors() override;
    void Repaint() override;

    CParamViewCore m_core;
    CParamViewEditor m_editor{m_core};
    // Children of the viewport, which owns them.
    QLineEdit* m_editBox = nullptr;
    CEditorList* m_list = nullptr;
    platform::CBitmap m_page;
    QTimer m_redraw;
    CRightDrag m_drag;
    std::function<void(platform::CCanvas&)> m_drawCaption;
    std::function<bool(int)> m_groupListKeys;
};
