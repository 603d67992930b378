/*
 * Checks how CvGui::IsMoreImportantThan ranks two bodies, from two sides. The first test lays down
 * one expected order, from stars down to projectiles, and asks about each pair in both directions.
 * The second names no winners: it builds many bodies, some alike, and checks that the answers fit
 * together as a sort needs. Gas giants, rocky planets and moons all share OBJECT_PLANET, so both
 * tests attach system bodies whose type and parent tell them apart.
 */
#include "../support/KindBody.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "galaxy/SystemBody.h"
#include "game/ui/BodyImportance.h"
#include "world/Body.h"

TEST(BodyImportance, KindsThenLabels) {
    RefCountedPtr<SystemBody> sun(new SystemBody(SystemPath(0, 0, 0, 0, 0), nullptr));
    sun->type = SystemBodyType::STAR_G;
    RefCountedPtr<SystemBody> giant(new SystemBody(SystemPath(0, 0, 0, 0, 1), nullptr));
    giant->type = SystemBodyType::PLANET_GAS_GIANT;
    giant->parent = sun.Get();
    RefCountedPtr<SystemBody> rock(new SystemBody(SystemPath(0, 0, 0, 0, 2), nullptr));
    rock->type = SystemBodyType::PLANET_TERRESTRIAL;
    rock->parent = sun.Get();
    RefCountedPtr<SystemBody> moon(new SystemBody(SystemPath(0, 0, 0, 0, 3), nullptr));
    moon->type = SystemBodyType::PLANET_TERRESTRIAL;
    // The moon has the same type as the planet; its parent, a planet instead of the star, is what
    // marks it as a moon.
    moon->parent = rock.Get();

    KindBody starA(OBJECT_STAR, "Alpha"), starB(OBJECT_STAR, "Beta");
    // The labels run against the expected order: by label alone Luna would come first, then Terra,
    // then Zeus. The kind of planet has to decide before the label does.
    KindBody gasGiant(OBJECT_PLANET, "Zeus", giant.Get()), planet(OBJECT_PLANET, "Terra", rock.Get());
    KindBody rockyMoon(OBJECT_PLANET, "Luna", moon.Get());
    // "Alpha" is a prefix of "Alphabet", so the shorter label must rank first. The ship also
    // shares its label with the first star, which must not bring the two together.
    KindBody station(OBJECT_SPACESTATION, "Port"), ship(OBJECT_SHIP, "Alpha"), ship2(OBJECT_SHIP, "Alphabet");
    KindBody cloud(OBJECT_HYPERSPACECLOUD, "c"), cargo(OBJECT_CARGOBODY, "a"), missile(OBJECT_MISSILE, "m");
    KindBody shot(OBJECT_PROJECTILE, "p");
    // From most to least important; each ranks before every later one.
    const std::vector<const Body*> order = {&starA, &starB, &gasGiant, &planet, &rockyMoon, &station,
                                            &ship,  &ship2, &cloud,    &cargo,  &missile,   &shot};
    for (size_t i = 0; i < order.size(); i++)
        for (size_t j = 0; j < order.size(); j++)
            if (i != j) {
                // Twelve bodies give 132 ordered pairs. Each pair is asked both ways, so an answer
                // of true for both orders fails just as a wrong winner does.
                EXPECT_EQ(CvGui::IsMoreImportantThan(order[i], order[j]), i < j)
                    << order[i]->GetLabel() << " vs " << order[j]->GetLabel();
            }
}

// The groups' order sorts with std::sort, which needs a strict weak order:
// over bodies of every kind, with equal and different labels, no pair is
// ranked both ways and ranking and ties are transitive.
TEST(BodyImportance, IsAStrictWeakOrderOverEveryKind) {
    RefCountedPtr<SystemBody> sun(new SystemBody(SystemPath(0, 0, 0, 0, 0), nullptr));
    sun->type = SystemBodyType::STAR_G;
    // The index keeps the paths distinct, while the type and parent are what the ranking can look
    // at.
    auto planet = [&](SystemBodyType::BodyType type, SystemBody* parent, uint32_t index) {
        RefCountedPtr<SystemBody> s(new SystemBody(SystemPath(0, 0, 0, 0, index), nullptr));
        s->type = type;
        s->parent = parent;
        return s;
    };
    const RefCountedPtr<SystemBody> systemBodies[] = {
        planet(SystemBodyType::PLANET_GAS_GIANT, sun.Get(), 1),
        planet(SystemBodyType::PLANET_TERRESTRIAL, sun.Get(), 2),
        planet(SystemBodyType::PLANET_ASTEROID, sun.Get(), 3),
    };
    // These need systemBodies built first, as they circle its entries: a rocky moon of the rocky
    // planet and a gas giant circling the gas giant, where type and parent pull different ways.
    const RefCountedPtr<SystemBody> moons[] = {
        planet(SystemBodyType::PLANET_TERRESTRIAL, systemBodies[1].Get(), 4),
        planet(SystemBodyType::PLANET_GAS_GIANT, systemBodies[0].Get(), 5),
    };
    // Five labels times twelve kinds (seven plain, three planets, two moons) make 60 bodies, so
    // the loops below go through 216,000 triples.
    std::vector<std::unique_ptr<KindBody>> bodies;
    // "Alpha" comes twice to give separate bodies of the same kind and label, where neither may
    // have a claim to be first. The empty and the lower-case label test the ends of the text
    // comparison.
    for (const char* label : {"", "A", "Alpha", "Alpha", "b"}) {
        for (PhysicsObjectType type : {OBJECT_STAR, OBJECT_SPACESTATION, OBJECT_SHIP, OBJECT_HYPERSPACECLOUD,
                                       OBJECT_CARGOBODY, OBJECT_MISSILE, OBJECT_PROJECTILE})
            bodies.push_back(std::make_unique<KindBody>(type, label));
        for (const auto& s : systemBodies)
            bodies.push_back(std::make_unique<KindBody>(OBJECT_PLANET, label, s.Get()));
        for (const auto& s : moons)
            bodies.push_back(std::make_unique<KindBody>(OBJECT_PLANET, label, s.Get()));
    }
    // The pointer test answers for a body against itself, so the ranking is asked only about two
    // different bodies.
    auto less = [](const Body* x, const Body* y) { return x != y && CvGui::IsMoreImportantThan(x, y); };
    auto tied = [&](const Body* x, const Body* y) { return !less(x, y) && !less(y, x); };
    for (const auto& x : bodies)
        for (const auto& y : bodies) {
            ASSERT_FALSE(less(x.get(), y.get()) && less(y.get(), x.get()))
                << x->GetType() << ":" << x->GetLabel() << " " << y->GetType() << ":" << y->GetLabel();
            for (const auto& z : bodies) {
                if (less(x.get(), y.get()) && less(y.get(), z.get())) {
                    ASSERT_TRUE(less(x.get(), z.get()));
                }
                // If x tied with y and y with z, but x ranked before z, the sorted result could
                // depend on the order the bodies came in.
                if (tied(x.get(), y.get()) && tied(y.get(), z.get())) {
                    ASSERT_TRUE(tied(x.get(), z.get()));
                }
            }
        }
}
