#pragma once

#include "core/Fixed.h"

#include <cstdint>

// Government types a system can have; 0 means not set.
enum PolitGovType : int32_t {
    GOV_INVALID = 0,
    GOV_NONE = 1,
    GOV_EARTHCOLONIAL = 2,
    GOV_EARTHDEMOC = 3,
    GOV_EMPIRERULE = 4,
    GOV_CISLIBDEM = 5,
    GOV_CISSOCDEM = 6,
    GOV_LIBDEM = 7,
    GOV_CORPORATE = 8,
    GOV_SOCDEM = 9,
    GOV_EARTHMILDICT = 10,
    GOV_MILDICT1 = 11,
    GOV_MILDICT2 = 12,
    GOV_EMPIREMILDICT = 13,
    GOV_COMMUNIST = 14,
    GOV_PLUTOCRATIC = 15,
    GOV_DISORDER = 16,
    GOV_MAX = 17,
};

// The kind of economy a government runs.
enum PolitEcon : int32_t {
    ECON_NONE = 0,
    ECON_VERY_CAPITALIST = 1,
    ECON_CAPITALIST = 2,
    ECON_MIXED = 3,
    ECON_PLANNED = 4,
};

// The government of a star system.
struct SysPolit {
    int32_t govType = GOV_INVALID;
    fixed lawlessness;
};

namespace Polit {
// One row per government type: the text that describes it (the current text
// of a core language token; row 0 has a fixed text), its economy and the
// lawlessness from which a system's own is drawn.
struct GovernmentRow {
    const char* description;
    PolitEcon economy;
    fixed baseLawlessness;
};

// A type outside 0 to 16 (from a custom system or a save) reads as row 0.
const GovernmentRow& GovernmentOf(int32_t govType);
fixed BaseLawlessnessOf(int32_t govType);
// The texts follow the language in use.
const char* GovernmentDescOf(const SysPolit& polit);
const char* EconomyNameOf(const SysPolit& polit);
} // namespace Polit
