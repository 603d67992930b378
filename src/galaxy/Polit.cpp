#include "galaxy/Polit.h"

#include "core/EnumTables.h"

namespace {
// The text of the unset row; every other row names a language token.
constexpr const char* INVALID_GOVERNMENT = "<invalid turd>";

const Polit::GovernmentRow governmentTable[GOV_MAX] = {
    {INVALID_GOVERNMENT, ECON_NONE, fixed(0x100000000)},
    {"NO_CENTRAL_GOVERNANCE", ECON_NONE, fixed(0x100000000)},
    {"EARTH_FEDERATION_COLONIAL_RULE", ECON_CAPITALIST, fixed(0x4CCCCCCC)},
    {"EARTH_FEDERATION_DEMOCRACY", ECON_CAPITALIST, fixed(0x26666666)},
    {"IMPERIAL_RULE", ECON_PLANNED, fixed(0x26666666)},
    {"LIBERAL_DEMOCRACY", ECON_CAPITALIST, fixed(0x40000000)},
    {"SOCIAL_DEMOCRACY", ECON_MIXED, fixed(0x33333333)},
    {"LIBERAL_DEMOCRACY", ECON_CAPITALIST, fixed(0x40000000)},
    {"CORPORATE_SYSTEM", ECON_CAPITALIST, fixed(0x66666666)},
    {"SOCIAL_DEMOCRACY", ECON_MIXED, fixed(0x40000000)},
    {"MILITARY_DICTATORSHIP", ECON_CAPITALIST, fixed(0x66666666)},
    {"MILITARY_DICTATORSHIP", ECON_CAPITALIST, fixed(0x40000000)},
    {"MILITARY_DICTATORSHIP", ECON_MIXED, fixed(0x40000000)},
    {"MILITARY_DICTATORSHIP", ECON_MIXED, fixed(0x66666666)},
    {"COMMUNIST", ECON_PLANNED, fixed(0x40000000)},
    {"PLUTOCRATIC_DICTATORSHIP", ECON_VERY_CAPITALIST, fixed(0x73333333)},
    {"VIOLENT_ANARCHY", ECON_NONE, fixed(0xE6666666)},
};

constexpr const char* economyTokens[] = {
    "NO_ESTABLISHED_ORDER", "HARD_CAPITALIST", "CAPITALIST", "MIXED_ECONOMY", "PLANNED_ECONOMY",
};

static_assert(EnumTables::ValueOf(EnumTables::PolitGovType, "NONE") == GOV_NONE);
static_assert(EnumTables::ValueOf(EnumTables::PolitGovType, "DISORDER") == GOV_DISORDER);
static_assert(EnumTables::ValueOf(EnumTables::PolitEcon, "VERY_CAPITALIST") == ECON_VERY_CAPITALIST);
static_assert(EnumTables::ValueOf(EnumTables::PolitEcon, "PLANNED") == ECON_PLANNED);
} // namespace

const Polit::GovernmentRow& Polit::GovernmentOf(int32_t govType) {
    return governmentTable[govType >= 0 && govType < GOV_MAX ? govType : GOV_INVALID];
}

fixed Polit::BaseLawlessnessOf(int32_t govType) {
    return GovernmentOf(govType).baseLawlessness;
}

PolitEcon Polit::EconomyOf(int32_t govType) {
    return GovernmentOf(govType).economy;
}

const char* Polit::EconomyToken(PolitEcon economy) {
    return economyTokens[economy >= ECON_NONE && economy <= ECON_PLANNED ? economy : ECON_NONE];
}
