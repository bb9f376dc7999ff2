#pragma once
// What the export dialog asks for and the relay does not hold: the tolerances of the distance
// block and the test settings of the differential block. Plain values, read only by the export.

#include <array>
#include <string>

struct XRioDistanceOptions {
    double TTOLPLUS = 0;       // s
    double TTOLMINUS = 0;      // s
    double TTOLREL = 0;        // %
    double ZTOLREL = 0;        // %
    double ZTOLABS = 0;        // Ohm
    int LINELENGTH = 0;
    bool onlyEnabled = false;  // leave out the zones switched off
    bool primary = false;      // load resistance, X and R as primary values
};

struct XRioWindingOptions {
    std::string INULL_ELIMINATION;  // "NONE", "IL_I0", "YD" or "YDY"
    std::string GROUNDING_CT_PH;    // "BUS" or "TRANSFORMER"
    std::string GROUNDING_CT_N;     // "BUS" or "TRANSFORMER"
    double TAP_SETTING = 0;         // divider for the output currents
    bool DELTA_CONN_CT = false;
};

struct XRioDifferentialOptions {
    std::string objectType;    // "TRANSFORMER", "GENERATOR", "BUSBAR" or "MOTOR"
    double ITOL_REL = 0;       // %
    double ITOL_ABS = 0;       // multiples of the nominal current
    double TTOL_REL = 0;       // %
    double TTOL_ABS = 0;       // s
    double TRET = 0;           // s
    double TMAX = 0;           // s
    bool USECT = false;
    bool CONVRELAY = false;
    bool DELTACT = false;
    bool NO_COMBINED = false;
    std::array<XRioWindingOptions, 2> winding;
    double TDIFFGG = 0;        // s
    double TDIFFG = 0;         // s
    double TOLHARM_ABS = 0;    // %
    double TOLHARM_REL = 0;    // %
};
