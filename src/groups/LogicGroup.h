#pragma once
// The relay's programmable logic (group type 26): up to 8 columns (blocks) of up to 31 gates.
// The program item holds the code of all blocks, the function status item one line per gate;
// the "OMC_" items are the logic outputs (rows of the output matrix too), "LogOutRedir" items
// say which logic output the n-th output gate uses, and "LogInfo" items hold the info texts of
// the first block's gates. The inputs of the first block are bits of the matrix rows; the
// outputs' connections live in the matrix. The model is rebuilt from the items after every read
// and load, and written back into them after every edit.
//
// Threads: the worker's poll (mask 199) touches only the status item, the gates' live status and
// the matrix's active flags, under the model lock that it only tries. A full refresh rebuilds
// into a new model and swaps it in under the page lock (so drawing sees the old model or the new
// one) and the model lock. Edits run on the user-interface thread with the model lock held.

#include "groups/LogicBlock.h"
#include "groups/MatrixClick.h"

#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class COutputMatrixGroup;

class CLogicGroup : public CParamGroup, public IMatrixLogicModel {
public:
    static constexpr int32_t kGroupType = kGroupTypeLogic;
    static constexpr int kMaxBlocks = 8;
    static constexpr int kMaxLogicOutputs = 20;
    static constexpr int kInfoCount = 31;
    // Item positions.
    static constexpr int kProgramItem = 1;
    static constexpr int kStatusItem = 2;
    static constexpr int kFirstOutputItem = 3;
    static constexpr int kFirstRedirectionItem = 23;
    static constexpr int kFirstInfoItem = 43;
    static constexpr std::string_view kOutputPrefix = "OMC_";
    static constexpr std::string_view kRedirectionPrefix = "LogOutRedir";
    static constexpr std::string_view kInfoPrefix = "LogInfo";
    // A redirection value from this on names no logic output.
    static constexpr int32_t kNoLogicOutput = 255;
    // The matrix row element that holds logic input bits 0 to 15 (16 to 31 in element 10).
    static constexpr int kLogicInputElement = 7;

    // Everything a rebuild makes: the blocks and the linked items (or their substitutes).
    struct Model {
        std::vector<std::unique_ptr<CLogicBlock>> blocks;
        std::vector<CParameter*> outputItems;
        std::vector<CParameter*> redirectionItems;
        std::vector<CParameter*> infoItems;
        std::vector<std::unique_ptr<CParameter>> substitutes;
        bool infoMode = false;
    };

    enum class StoreResult {
        Stored,
        ProgramFull,        // no room for the end code: nothing was changed
        NoFreeLogicOutput,  // a redirection item found no free number: nothing was changed
    };

    CLogicGroup();
    ~CLogicGroup() override;

    // --- Overrides of the plain group --------------------------------------------------------
    int CompareSettings(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                        CCompareResultGroup* result) override;
    // The program item against the relay; one row in `result` when it differs (true).
    bool CompareWithDevice(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                           CCompareResultGroup* result);
    bool LoadFromDocument(CSettingsTextFile& file) override;
    int Refresh(CComPort* port, CProgressLogDlg* progress, bool descriptionsInstead, uint32_t mask) override;
    bool ReadParamInfos(CComPort* port, CProgressLogDlg* progress) override;

    // --- The model ---------------------------------------------------------------------------
    // Rebuilds the model from the items: the capacity text, or none when the program is invalid
    // (no blocks then, the text kept) or a share exceeds 100 percent.
    std::optional<std::string> BuildModel() override;
    // Writes the model into the items and the matrix. Worked out whole first: a refusal changes
    // nothing.
    StoreResult StoreModel();
    // Runs an edit of the model and stores it; a refused store rebuilds the model from the
    // unchanged items (the edit is undone) and tells the user why.
    StoreResult Edit(const std::function<void(Model& model)>& edit);
    void ReadFunctionSettings();
    // Sets the capacity text and the program share; none when a share exceeds 100 percent.
    std::optional<std::string> FormatCapacity(int used, int capacity, int inputsUsed, int outputGates);

    // --- Block and gate operations at the group (the caller holds the model lock; Edit takes it)
    CLogicBlock* NewBlock();
    // A new gate in block `block` (a new block when it is the next one) at height y; in the first
    // block it gets an info holder, and none is made when the logic inputs would run out.
    CLogicGate* InsertGate(int block, int y);
    // Deletes a gate and whatever referred to it; empty blocks go.
    bool DeleteGate(CLogicGate* gate);
    // Connects `source` (a gate of the block before) to the input group of `target` under (x, y).
    bool ConnectGates(CLogicGate& source, CLogicGate& target, int x, int y);
    // The block of a gate, or -1.
    int BlockOf(const CLogicGate* gate) const;

    std::unique_lock<std::mutex> LockModel() { return std::unique_lock<std::mutex>(m_modelMutex); }
    Model& GetModel() { return *m_model; }
    const Model& GetModel() const { return *m_model; }
    int BlockCount() const { return static_cast<int>(m_model->blocks.size()); }
    CLogicBlock* Block(int index) const;
    // Visits every gate in program order under the page lock; false when a read held it.
    bool VisitGates(const std::function<void(int block, const CLogicGate& gate)>& visit);

    std::string GetCapacityText() const;
    int GetProgramShare() const { return m_programShare.load(); }
    bool IsRedirectionMode() const { return m_redirectionMode.load(); }

    // --- The page (LogicDraw.cpp) -------------------------------------------------------------
    // The title carries the capacity text.
    bool Draw(PageContext& page) override;
    void DrawPage(PageContext& page) override;
    // Draws the blocks and sets page kind 26; the lowest y used + 50.
    int DrawBody(PageContext& page);

    // --- Mouse editing (LogicMouse.cpp), page points -------------------------------------------
    enum class HitPart { None = 0, Input = 1, Output = 2, Body = 3 };
    struct PressResult {
        bool modified = false;   // the document is to be marked not saved
        bool dialogRan = false;  // a dialog took the mouse: the release is its
    };
    PressResult OnLButtonDown(int x, int y);
    void SetDragPoint(int x, int y);
    // True when the document is to be marked not saved.
    bool OnClick(int x, int y);
    bool OnGateClick(int x, int y);
    bool AddGate(int x, int y);
    bool SelectGateInputs(int x, int y);
    bool SelectGateOutputs(int x, int y);
    // Hit tests on the last drawing.
    CLogicGate* GateAt(int x, int y, HitPart& part) const;
    CLogicElementGroup* InfoAt(int x, int y) const;

    // Editing state (mouse editing) and page layout (drawing).
    CLogicGate* pickedGate = nullptr;
    CLogicElementGroup* pickedInfo = nullptr;
    bool connectMode = false;
    platform::Point dragPoint;
    platform::Rect pageLayout;

private:
    // The items from `first` on (at most `count`) whose names begin with `prefix`; a missing or
    // misnamed one shows its message and is skipped.
    std::vector<CParameter*> FindLinkedItems(int first, int count, std::string_view prefix, const char* missing,
                                             const char* misnamed) const;
    void CollectMatrixItems(Model& model);
    void CollectOutputRedirections(Model& model);
    void CollectInfoItems(Model& model);
    std::optional<std::string> BuildInto(Model& model, bool& valid);
    void SwapIn(std::unique_ptr<Model> model);
    std::optional<std::string> RebuildLocked();
    void ReadFunctionSettingsLocked();
    int Poll(CComPort* port, CProgressLogDlg* progress);
    COutputMatrixGroup* Matrix() const;
    void RelinkInfoHolders();

    // Mouse editing: the model lock for one mouse event, none while a read holds it.
    std::unique_lock<std::mutex> LockForMouse();
    bool CanEdit() const;
    // Stores the edited model; a refused store rebuilds it from the items and says why.
    StoreResult FinishEditLocked();
    bool InputGroupUnder(int x, int y, CLogicGate*& gate, int& group) const;
    bool RunSignalSelection(CLogicGate& gate, int group);
    bool FindConnection(int x, int y, CLogicGate*& target, const CLogicGate*& source) const;
    bool GateClickLocked(int x, int y);
    bool AddGateLocked(int x, int y);
    bool SelectGateOutputsLocked(int x, int y);
    bool RunGateMenu(CLogicGate& gate, int x, int y);

    struct StorePlan;
    StoreResult StoreLocked();
    StoreResult PlanStore(StorePlan& plan);
    void ApplyStore(const StorePlan& plan);

    std::unique_ptr<Model> m_model;
    std::mutex m_modelMutex;
    mutable std::mutex m_textMutex;
    std::string m_capacityText;
    std::atomic<int> m_programShare{0};
    std::atomic<bool> m_redirectionMode{false};
};

// The logic group's class, under its type and name, in the group-type registry.
void RegisterLogicGroup(CGroupTypeRegistry& registry = CGroupTypeRegistry::Instance());
