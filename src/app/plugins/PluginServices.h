#pragma once
// What the plugin hosts need of the document and its device model. The document implements it
// against its CDevice and the parameter view's editing; tests with a fake. Every call comes from
// the user-interface thread.

#include <optional>
#include <string>
#include <string_view>

class CParameter;

class IPluginServices {
public:
    virtual ~IPluginServices() = default;

    // The document holds a device model.
    virtual bool HasDeviceModel() const = 0;
    // The document's current group (its index), -1 for none.
    virtual int CurrentGroup() const = 0;
    // The name (UTF-8) of the frame's current group (CMainFrame::GetCurrentGroup); none without one.
    virtual std::optional<std::string> CurrentGroupName() const = 0;
    // The device's item of that name (CDevice::FindParamByName); null when there is none.
    virtual CParameter* FindParamByName(std::u16string_view name) = 0;
    // Stores `text` in element `element` of `item` as the parameter view commits a typed value
    // (CParamView::CommitValue with choice index -1): clamped, confirmed and written at once when
    // the item is one written at once, marked changed, copied to its twins, and written in the
    // background with Settings "WriteAutom". False when nothing was stored (an item written at
    // once without a connection, a cancelled confirmation). The access check is the caller's.
    virtual bool CommitValue(CParameter& item, int element, std::u16string_view text) = 0;
};
