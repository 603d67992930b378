/*
 * Looks up what a government type means: its description text, its economy and its base
 * lawlessness. GovernmentOf picks the row by position and the other lookups go through it, so its
 * range check covers them too. The rows carry no type of their own, so the table must keep the
 * order of PolitGovType; the economy names are likewise indexed by PolitEcon.
 */
#include "galaxy/Polit.h"

#include "core/EnumTables.h"
#include "core/Lang.h"

namespace {
// The text of the unset row.
constexpr const char* INVALID_GOVERNMENT = "<invalid turd>";

// The description texts are the core language's buffers, so they follow a
// change of language.
const Polit::GovernmentRow governmentTable[GOV_MAX] = {
    {INVALID_GOVERNMENT, ECON_NONE, fixed(0x100000000)},
    {Lang::NO_CENTRAL_GOVERNANCE, ECON_NONE, fixed(0x100000000)},
    {Lang::EARTH_FEDERATION_COLONIAL_RULE, ECON_CAPITALIST, fixed(0x4CCCCCCC)},
    {Lang::EARTH_FEDERATION_DEMOCRACY, ECON_CAPITALIST, fixed(0x26666666)},
    {Lang::IMPERIAL_RULE, ECON_PLANNED, fixed(0x26666666)},
    {Lang::LIBERAL_DEMOCRACY, ECON_CAPITALIST, fixed(0x40000000)},
    {Lang::SOCIAL_DEMOCRACY, ECON_MIXED, fixed(0x33333333)},
    {Lang::LIBERAL_DEMOCRACY, ECON_CAPITALIST, fixed(0x40000000)},
    {Lang::CORPORATE_SYSTEM, ECON_CAPITALIST, fixed(0x66666666)},
    {Lang::SOCIAL_DEMOCRACY, ECON_MIXED, fixed(0x40000000)},
    {Lang::MILITARY_DICTATORSHIP, ECON_CAPITALIST, fixed(0x66666666)},
    {Lang::MILITARY_DICTATORSHIP, ECON_CAPITALIST, fixed(0x40000000)},
    {Lang::MILITARY_DICTATORSHIP, ECON_MIXED, fixed(0x40000000)},
    {Lang::MILITARY_DICTATORSHIP, ECON_MIXED, fixed(0x66666666)},
    {Lang::COMMUNIST, ECON_PLANNED, fixed(0x40000000)},
    {Lang::PLUTOCRATIC_DICTATORSHIP, ECON_VERY_CAPITALIST, fixed(0x73333333)},
    {Lang::VIOLENT_ANARCHY, ECON_NONE, fixed(0xE6666666)},
};

const char* const economyNames[] = {
    Lang::NO_ESTABLISHED_ORDER, Lang::HARD_CAPITALIST, Lang::CAPITALIST,
    Lang::MIXED_ECONOMY,        Lang::PLANNED_ECONOMY,
};

// These tie the names in EnumTables to the enum values used as indexes here, so renumbering one
// side at one of these entries stops the build.
static_assert(EnumTables::ValueOf(EnumTables::PolitGovType, "NONE") == GOV_NONE);
static_assert(EnumTables::ValueOf(EnumTables::PolitGovType, "DISORDER") == GOV_DISORDER);
static_assert(EnumTables::ValueOf(EnumTables::PolitEcon, "VERY_CAPITALIST") == ECON_VERY_CAPITALIST);
static_assert(EnumTables::ValueOf(EnumTables::PolitEcon, "PLANNED") == ECON_PLANNED);
} // namespace

const Polit::GovernmentRow& Polit::GovernmentOf(int32_t govType) {
    // A type of -1 or 17 falls back to row 0, so the caller gets ECON_NONE and a base lawlessness
    // of 0x100000000, which is 1 with 32 fraction bits.
    return governmentTable[govType >= 0 && govType < GOV_MAX ? govType : GOV_INVALID];
}

fixed Polit::BaseLawlessnessOf(int32_t govType) {
    return GovernmentOf(govType).baseLawlessness;
}

const char* Polit::GovernmentDescOf(const SysPolit& polit) {
    return GovernmentOf(polit.govType).description;
}

const char* Polit::EconomyNameOf(const SysPolit& polit) {
    return economyNames[GovernmentOf(polit.govType).economy];
}
