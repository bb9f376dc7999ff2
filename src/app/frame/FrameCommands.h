#pragma once
// The main frame's one command table: every menu, toolbar and accelerator command of the window,
// with its text, its tool tip, the rule that enables it and its check mark, all pure. The features
// own the handlers: each feature's command class registers its own in a CFrameCommandHandlers
// through its Register...Commands function, which the program (and each test) calls. The window
// builds its actions from the table and asks it again each time a menu opens, after every command
// and on an idle timer. A command whose handler is not built yet is listed all the same and stays
// disabled; where its enabling rule is known it stands here already, so that the handler is all
// that later work adds.

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

namespace FrameCmd {
// File
inline constexpr uint32_t kFileNew = 57600;
inline constexpr uint32_t kFileOpen = 57601;
inline constexpr uint32_t kFileClose = 32787;
inline constexpr uint32_t kFileSave = 57603;
inline constexpr uint32_t kFileSaveAs = 57604;
inline constexpr uint32_t kFilePrintSetup = 57606;
inline constexpr uint32_t kFilePrint = 57607;
inline constexpr uint32_t kFilePrintPreview = 57609;
inline constexpr uint32_t kPrintAllGroups = 32801;
inline constexpr uint32_t kPrintSelectedGroups = 32802;
inline constexpr uint32_t kFileCreate = 32946;
inline constexpr uint32_t kExportAscii = 32885;
inline constexpr uint32_t kGenerateScript = 32806;
inline constexpr uint32_t kImportXRio = 59145;
inline constexpr uint32_t kExportXRio = 59146;
inline constexpr uint32_t kFileMru1 = 57616;  // the recent files, one id each
inline constexpr uint32_t kFileMruLast = kFileMru1 + 7;
inline constexpr uint32_t kAppExit = 57665;
// Edit
inline constexpr uint32_t kSelectGroups = 32803;
inline constexpr uint32_t kUnselectGroups = 32804;
inline constexpr uint32_t kClearMatrix = 32809;
inline constexpr uint32_t kClearEventBuffer = 32816;
inline constexpr uint32_t kUndo = 32798;
// View
inline constexpr uint32_t kViewGroups = 32820;
inline constexpr uint32_t kViewRecord = 32821;
inline constexpr uint32_t kToggleViewMode = 32874;
inline constexpr uint32_t kShowSelectedGroups = 32876;
inline constexpr uint32_t kShowUsedSignals = 32877;
inline constexpr uint32_t kShowOutputMatrix = 32773;
inline constexpr uint32_t kShowPhasorDiagram = 32944;
inline constexpr uint32_t kNextPane = 57680;
inline constexpr uint32_t kPrevPane = 57681;
// Settings
inline constexpr uint32_t kProgramSettings = 32794;
inline constexpr uint32_t kCommSettings = 32774;
inline constexpr uint32_t kCommSettingsTool = 32942;
// Communication
inline constexpr uint32_t kConnect = 32775;
inline constexpr uint32_t kQuickConnect = 32913;
inline constexpr uint32_t kDisconnect = 32783;
inline constexpr uint32_t kEnableContUpdate = 32857;
inline constexpr uint32_t kDisableContUpdate = 32858;
inline constexpr uint32_t kWriteAll = 32792;
inline constexpr uint32_t kWriteChanged = 32793;
inline constexpr uint32_t kWriteView = 32908;
inline constexpr uint32_t kReadAllSettings = 32872;
inline constexpr uint32_t kRefreshGroup = 32799;
inline constexpr uint32_t kRefreshMenu = 32916;
inline constexpr uint32_t kBootDevice = 32796;
inline constexpr uint32_t kSyncTime = 32808;
inline constexpr uint32_t kCompare = 32860;
inline constexpr uint32_t kDiagnostics = 32883;
inline constexpr uint32_t kRunScript = 32879;
inline constexpr uint32_t kTerminal = 32884;
inline constexpr uint32_t kTcpTester = 32909;
inline constexpr uint32_t kSearchDevices = 32886;
inline constexpr uint32_t kDetectExternalIo = 32915;
inline constexpr uint32_t kReleaseLatches = 32945;
inline constexpr uint32_t kGetIcd = 32917;
inline constexpr uint32_t kGetCidIid = 32922;
inline constexpr uint32_t kCreateIcd = 32941;
inline constexpr uint32_t kConfigureScl = 32918;
inline constexpr uint32_t kGetDeviceNetEds = 32919;
inline constexpr uint32_t kGetEtherNetIpEds = 32920;
// Maintenance
inline constexpr uint32_t kUpdateFirmware = 32889;
inline constexpr uint32_t kUpdateLanguage = 32893;
inline constexpr uint32_t kUpdateBootCode = 32894;
inline constexpr uint32_t kSendFont = 32928;
inline constexpr uint32_t kSendFile = 32929;
inline constexpr uint32_t kGetFiles = 32930;
inline constexpr uint32_t kEditBootHeader = 32907;
inline constexpr uint32_t kUpdateDefaults = 32914;
inline constexpr uint32_t kRemoveLanguagePackets = 32924;
inline constexpr uint32_t kReadAllDbTexts = 32897;
inline constexpr uint32_t kReadEnglishDbTexts = 32906;
inline constexpr uint32_t kBackupDb = 32891;
inline constexpr uint32_t kRestoreDb = 32890;
inline constexpr uint32_t kGenerateLanguagePacket = 32892;
inline constexpr uint32_t kConvertLanguagePacket = 32896;
inline constexpr uint32_t kFontConverter = 32923;
inline constexpr uint32_t kFlashDump = 32925;
inline constexpr uint32_t kFlashInfo = 32939;
inline constexpr uint32_t kEraseExternalFlash = 32926;
inline constexpr uint32_t kEraseInternalFlash = 32927;
inline constexpr uint32_t kGenerateStageDb = 32910;
// Disturbance records
inline constexpr uint32_t kReadRecord = 32818;
inline constexpr uint32_t kReadAnyRecord = 32912;
inline constexpr uint32_t kReadAllRecords = 32873;
inline constexpr uint32_t kOpenRecord = 32822;
inline constexpr uint32_t kOpenRawRecord = 32882;
inline constexpr uint32_t kImportRecord = 32911;
inline constexpr uint32_t kSaveRecordAs = 32819;
inline constexpr uint32_t kTrigRecording = 32931;
inline constexpr uint32_t kTrigReadSaveClear = 32932;
inline constexpr uint32_t kReadSaveClearAll = 32934;
inline constexpr uint32_t kSendRecordToDevice = 32935;
inline constexpr uint32_t kClearOldestRecord = 32867;
inline constexpr uint32_t kClearAllRecords = 32868;
inline constexpr uint32_t kShowAvg = 32851;
inline constexpr uint32_t kShowRms = 32852;
inline constexpr uint32_t kShowMinMax = 32853;
inline constexpr uint32_t kShowVectors = 59144;
inline constexpr uint32_t kLockCursors = 32869;
inline constexpr uint32_t kUnlockCursors = 32871;
// Device library
inline constexpr uint32_t kNewProject = 32854;
inline constexpr uint32_t kAddDeviceToProject = 32855;
inline constexpr uint32_t kOpenDeviceFromProject = 32856;
// Help
inline constexpr uint32_t kHelpTopics = 57669;
inline constexpr uint32_t kQuickHelp = 57666;
inline constexpr uint32_t kVersionInfo = 32810;
inline constexpr uint32_t kCableManual = 32921;
inline constexpr uint32_t kDeviceManual = 32887;
inline constexpr uint32_t kHomepage = 32880;
inline constexpr uint32_t kSupport = 32881;
inline constexpr uint32_t kAppAbout = 57664;
} // namespace FrameCmd

// What the enabling rules and check marks read; the frame gathers it once per refresh.
struct FrameCommandState {
    bool connected = false;
    bool busy = false;
    bool disconnecting = false;
    bool locked = false;
    // The document holds a device model (it is not empty).
    bool hasModel = false;
    // The document holds edits not saved yet.
    bool editedUnsaved = false;
    int accessLevel = 1001;
    int writeLevelCap = 1003;
    bool bootPending = false;
    bool groupListFilled = false;
    int viewMode = 0;
    bool contUpdate = true;
    // Of groups 1 on, one is not selected; of all groups, one is selected.
    bool anyGroupUnselected = false;
    bool anyGroupSelected = false;
    bool showSelectedChecked = false;
    bool showUsedSignals = false;
    // The type of the current group, -1 without one.
    int currentGroupType = -1;
    // The device's event log group holds events.
    bool eventLogHasEvents = false;
    bool spaBusMode = false;
    bool hasPrgVersion = false;
    bool optionsFile = false;
    bool recordLoaded = false;
    // The device has the signal player, and the virtual measurement view is there and on.
    bool hasPlayer = false;
    bool virtualMeasEnabled = false;
    bool showAvg = false;
    bool showRms = false;
    bool showMinMax = false;
    bool showVectors = false;
    // The record commands' conditions: the device's recorder items, the lines of its record
    // list, its clear and trigger items.
    bool hasRecorderItems = false;
    int recordListLines = 0;
    bool hasClearOldestItem = false;
    bool hasClearAllItem = false;
    bool hasTriggerItem = false;
    // Maintenance: the connection's in-operation flag.
    bool inOperation = false;
};

struct FrameCommand {
    using Rule = bool (*)(const FrameCommandState&);

    uint32_t id;
    // The menu text, the system's own (for a toolbar-only command its tool tip); "&" marks the
    // mnemonic.
    const char* text;
    // The tool tip where it is not the text; null otherwise.
    const char* tip;
    // Null: always enabled (once there is a handler).
    Rule enabled;
    // Null: the command carries no check mark.
    Rule checked;
};

// The handlers the features registered, by command id. A command without one is not built yet.
class CFrameCommandHandlers {
public:
    using Handler = std::function<void()>;
    // Asked besides the table's rule where the feature must look further (a file on disk, say).
    using Available = std::function<bool()>;

    // `id` must be a command of the table; a second registration of an id replaces the first.
    void Register(uint32_t id, Handler handler, Available available = {});
    bool Has(uint32_t id) const { return m_entries.count(id) != 0; }
    // False without a handler; true where the feature asks nothing further.
    bool IsAvailable(uint32_t id) const;
    // Runs the handler; false when there is none.
    bool Run(uint32_t id) const;
    // Every handler dropped, when the features that own them go.
    void Clear()
    {
        m_entries.clear();
        m_ranges.clear();
    }

    // Commands outside the table that a feature numbers itself (the recent files, the plugins'
    // entries): `first` to `last` run `handler` with the id while `enabled` holds.
    using RangeHandler = std::function<void(uint32_t id)>;
    void RegisterRange(uint32_t first, uint32_t last, RangeHandler handler, Available enabled);
    bool HasRange(uint32_t id) const { return FindRange(id) != nullptr; }
    // False for an id no range holds.
    bool IsRangeEnabled(uint32_t id) const;
    // Runs the range's handler if it is enabled; false when it did not run.
    bool RunRange(uint32_t id) const;

private:
    struct Entry {
        Handler handler;
        Available available;
    };
    struct Range {
        uint32_t first;
        uint32_t last;
        RangeHandler handler;
        Available enabled;
    };
    const Range* FindRange(uint32_t id) const;

    std::unordered_map<uint32_t, Entry> m_entries;
    std::vector<Range> m_ranges;
};

std::span<const FrameCommand> FrameCommandTable();
// The command of that id; none for an id the table does not hold.
const FrameCommand* FindFrameCommand(uint32_t id);
// Whether the command may run now: a handler is registered and its rule allows it.
bool IsFrameCommandEnabled(const FrameCommand& command, const FrameCommandState& state,
                           const CFrameCommandHandlers& handlers);
// Whether its rule alone allows it (the rules of the commands still without a handler hold too).
bool FrameCommandRuleAllows(const FrameCommand& command, const FrameCommandState& state);
