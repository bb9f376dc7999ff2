#pragma once
// The info text of one gate of the first block, kept in a LogInfo item of the logic group and
// shown in a box beside the gate.

#include "model/ParamGroup.h"

#include "platform/CanvasTypes.h"

#include <string>
#include <string_view>

class CLogicElementGroup : public CParamGroup {
public:
    static constexpr std::size_t kMaxTextChars = 60;
    static constexpr int kBoxHeight = 20;

    // Links the holder to its item and marks the item changed.
    void Link(CParameter* item);
    CParameter* LinkedItem() const { return m_item; }
    // The text from the item; shown when it holds anything but blanks.
    void LoadText();
    void SetText(std::string_view text);
    void SetEnabledText(bool enabled, std::string_view text);
    const std::string& Text() const { return m_text; }
    bool IsEnabled() const { return m_enabled; }
    bool HitTest(int x, int y) const;

    platform::Rect box;
    int boxHeight = kBoxHeight;

private:
    CParameter* m_item = nullptr;
    std::string m_text;
    bool m_enabled = false;
};
