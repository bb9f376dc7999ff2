#pragma once
// The plugin hosts' view of the program: the settings document's model and the frame's current
// group, with a plugin's set request committed exactly as a value typed into the parameter view
// (clamped, confirmed and written at once where a typed value is, marked changed otherwise).

#include "app/plugins/PluginServices.h"

class CMainFrame;
class CMorvex3Doc;
class CParamViewEditor;

class CDocumentPluginServices : public IPluginServices {
public:
    CDocumentPluginServices(CMorvex3Doc& document, CMainFrame& frame, CParamViewEditor& editor)
        : m_document(document), m_frame(frame), m_editor(editor)
    {
    }

    bool HasDeviceModel() const override;
    int CurrentGroup() const override;
    std::optional<std::string> CurrentGroupName() const override;
    CParameter* FindParamByName(std::u16string_view name) override;
    bool CommitValue(CParameter& item, int element, std::u16string_view text) override;

private:
    CMorvex3Doc& m_document;
    CMainFrame& m_frame;
    CParamViewEditor& m_editor;
};
