#pragma once
// What the in-place editor's tests share: a frame that records what the editor asks of it, a
// worker that counts its requests, and items of each kind of value.

#include "app/view/ParamViewEditorFrame.h"
#include "model/Parameter.h"
#include "shell/WorkerRequests.h"

#include <atomic>
#include <string>
#include <vector>

class CTestEditorFrame : public IParamViewEditorFrame {
public:
    CComPort* SelectActivePort() override { return port; }
    bool IsConnected() const override { return connected; }
    void SetStatusText(const std::u16string& text) override { status.push_back(text); }
    void RepaintCaption() override { ++captionRepaints; }

    CComPort* port = nullptr;
    bool connected = false;
    std::vector<std::u16string> status;
    int captionRepaints = 0;
};

class CCountingWorker : public shell::IWorkerRequests {
public:
    CCountingWorker() { shell::IWorkerRequests::SetCurrent(this); }
    ~CCountingWorker() override { shell::IWorkerRequests::SetCurrent(nullptr); }
    CCountingWorker(const CCountingWorker&) = delete;
    CCountingWorker& operator=(const CCountingWorker&) = delete;
    void Signal(CommEvent event) override
    {
        if (event == EVT_WRITE_CHANGED_SILENT)
            ++silentWrites;
    }
    std::atomic<int> silentWrites{0};
};

// An item of the given format ("RANGE 0 5", "ENUM Off On", ...), writable in place and written
// with the other changes, holding `value` as on the device.
inline CParameter& AddValueItem(CParamGroup& group, std::string_view name, std::string_view format,
                                std::string_view value, uint32_t typeFlags = 0)
{
    CParameter& item = *group.AddTextItem(name, name, value, typeFlags);
    item.GetFormatText().SetTextA(format);
    item.ParseTypeKeyword();
    item.GetDeviceValueList().Assign(item.GetValueList());
    item.SetWriteFlags(kWriteWritable | kWriteInPlace | kWriteWithChanges);
    item.ClearWriteFlags(kWriteChanged);
    return item;
}
