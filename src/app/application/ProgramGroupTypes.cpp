#include "app/application/ProgramGroupTypes.h"

#include "groups/EventLogGroup.h"
#include "groups/FrameOnlyGroup.h"
#include "groups/MimicGroup.h"
#include "model/GroupTypeRegistry.h"

void RegisterProgramGroupTypes()
{
    RegisterModelGroupTypes();
    RegisterFrameOnlyGroup();
    RegisterEventLogGroup();
    RegisterMimicGroup();
}
