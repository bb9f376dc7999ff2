#pragma once
// The group classes the program makes its groups of: the model's own and the special groups it
// registers so far, in the group-type registry. The output matrix and the logic model are not
// among them yet: the smaller simulated relays still have type-4 groups that are not shaped as a
// relay's matrix.

void RegisterProgramGroupTypes();
