/*
 * Fills the group-type registry through one registration function for each family of groups,
 * starting with the model's own. It holds no state and reports no result; the calls simply run in
 * the order written.
 */
#include "app/application/ProgramGroupTypes.h"

#include "groups/ArcUnitGroup.h"
#include "groups/EventLogGroup.h"
#include "groups/FrameOnlyGroup.h"
#include "groups/Iec103Group.h"
#include "groups/LogicGroup.h"
#include "groups/MimicGroup.h"
#include "groups/OutputMatrixGroup.h"
#include "groups/PQDiagramGroup.h"
#include "model/GroupTypeRegistry.h"

void RegisterProgramGroupTypes()
{
    RegisterModelGroupTypes();
    RegisterFrameOnlyGroup();
    RegisterEventLogGroup();
    RegisterMimicGroup();
    // The logic model is built over the matrix's rows.
    RegisterOutputMatrixGroup();
    RegisterLogicGroup();
    RegisterIec103Group();
    RegisterArcUnitGroup();
    RegisterPQDiagramGroup();
}
