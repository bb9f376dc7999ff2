#pragma once
// The simulated relay's state: identity, line settings, the form of its prompt and its items.
// Not locked itself: the simulator guards it with one mutex (see CRelay).

#include "stages/Prompt.h"
#include "device/SimGroup.h"
#include "device/SimEventBuffer.h"
#include "device/SimItem.h"
#include "device/SimLineCommand.h"
#include "device/SimMemory.h"
#include "device/SimPlayer.h"
#include "device/SimRecorder.h"
#include "device/SimSclStore.h"

#include "platform/SerialLine.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// What a relay sends back when the client's bit rate or framing differs from its own.
enum class MismatchAnswer { Garbage, Silence };

// How the relay answers "g MenuRoot" and its indexed forms: "[1]" gives a line "type name title"
// per menu group, "[3]" the same with the group's folder as a second word ("type F<n> name ...").
// The bare command gives the same typed lines, or on older firmware only "name title".
struct MenuForm {
    bool plainTyped = true;   // false: the bare command gives "name title" lines
    bool folders = true;      // false: "[3]" is answered as the bare command
    int tooOld = 0;           // fault: so many first answers are "TOO OLD SETTING TOOL"
    int differs = 0;          // fault: then so many answers each differ from the one before
    int answers = 0;          // given so far
};

// A line the relay prints while it starts, and the pause before it.
struct StartupLine {
    uint32_t afterMs = 0;
    std::string text;
};

class CSimDevice {
public:
    std::vector<std::string> identity; // the lines "v" answers
    platform::SerialFraming line{38400, 8, platform::SerialParity::None, 1};
    MismatchAnswer onMismatch = MismatchAnswer::Garbage;
    // Line emulation: bytes travel both ways no faster than the line's bit rate and framing
    // allow, and every command waits this long before its answer starts.
    bool pace = false;
    uint32_t replyDelayMs = 0;
    PromptChecksum prompt = PromptChecksum::None;
    size_t maxCommandLength = 255; // longer lines are refused as too long
    bool getAnswersAllElements = false; // "g name" without index answers every element, one a line
    bool getIndexAnswersRest = false;   // "g name[i]" answers elements i to the last, one a line
    bool multiSet = true;               // takes "sm"

    // Access: a password set to a password item, or given in the login dialogue, sets the level
    // item (an ENUM) to the choice it grants; an unknown one drops the level to the first choice.
    bool login = true;                  // "login" runs the dialogue
    std::vector<std::string> passwordItems{"pwd"};
    std::string levelItem = "AccessLevel";
    std::map<std::string, int> passwords; // password -> choice of the level item

    uint32_t restartMs = 3000;          // the silence of a restart before the start-up lines
    std::vector<StartupLine> startupLines{
        {0, "**  WARM START"}, {0, "**  Initializing ..."}, {0, "**  Initialization finished"}};
    // The system errors the relay has logged: "errors" lists them one a line, "cse" clears them.
    std::vector<std::string> systemErrors;
    std::optional<uint32_t> restartBitRate; // the line's rate once restarted, when it changes
    std::vector<int> spaAddresses;      // a SPA-bus slave at these addresses (the program serves it so)
    CSimMemory memory;
    CSimSclStore scl;                   // datasets and subscription file of an IEC 61850 relay
    std::vector<CSimGroup> groups;      // the menu, in order
    MenuForm menu;
    // The description files the relay sends for "g <name>": "ICDMasterFile", "ExtRefIID",
    // "EDSFileDNET", "EDSFileETHIP"; their bytes.
    std::map<std::string, std::string> descriptionFiles;
    // The disturbance recorder; serves once its info item is named.
    CSimRecorder recorder;
    // The queue of events of a relay with an event log group.
    std::optional<CSimEventBuffer> events;
    // The signal player; serves once it has channels.
    CSimPlayer player;
    // Command items that take the lines of a list item one at a time.
    std::vector<SimLineCommand> lineCommands;

    CSimItem* FindItem(std::string_view name);
    const CSimItem* FindItem(std::string_view name) const;
    // False when an item of that name exists already.
    bool AddItem(CSimItem item);
    const std::vector<CSimItem>& Items() const { return m_items; }

    // Information lines the relay gives with its next answer.
    void QueueInfoLine(std::string text) { m_infoLines.push_back(std::move(text)); }
    std::vector<std::string> TakeInfoLines();

private:
    std::vector<CSimItem> m_items;
    std::deque<std::string> m_infoLines;
};

} // namespace sim
