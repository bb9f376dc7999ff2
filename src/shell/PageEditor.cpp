/*
 * Hands out the installed page editor or the viewless default; the atomic guards the pointer, not
 * the editor's lifetime.
 */
#include "shell/PageEditor.h"

#include <atomic>

namespace shell {
namespace {

CNoPageEditor g_noEditor;
std::atomic<IPageEditor*> g_editor{nullptr};

} // namespace

IPageEditor& IPageEditor::Current()
{
    IPageEditor* editor = g_editor.load();
    return editor != nullptr ? *editor : g_noEditor;
}

void IPageEditor::SetCurrent(IPageEditor* editor)
{
    g_editor.store(editor);
}

} // namespace shell
