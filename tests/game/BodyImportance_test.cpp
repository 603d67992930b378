#include "../support/KindBody.h"

#include <gtest/gtest.h>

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
    moon->parent = rock.Get();

    KindBody starA(OBJECT_STAR, "Alpha"), starB(OBJECT_STAR, "Beta");
    KindBody gasGiant(OBJECT_PLANET, "Zeus", giant.Get()), planet(OBJECT_PLANET, "Terra", rock.Get());
    KindBody rockyMoon(OBJECT_PLANET, "Luna", moon.Get());
    KindBody station(OBJECT_SPACESTATION, "Port"), ship(OBJECT_SHIP, "Alpha"), ship2(OBJECT_SHIP, "Alphabet");
    KindBody cloud(OBJECT_HYPERSPACECLOUD, "c"), cargo(OBJECT_CARGOBODY, "a"), missile(OBJECT_MISSILE, "m");
    KindBody shot(OBJECT_PROJECTILE, "p");
    // From most to least important; each ranks before every later one.
    const std::vector<const Body*> order = {&starA, &starB, &gasGiant, &planet, &rockyMoon, &station,
                                            &ship,  &ship2, &cloud,    &cargo,  &missile,   &shot};
    for (size_t i = 0; i < order.size(); i++)
        for (size_t j = 0; j < order.size(); j++)
            if (i != j) {
                EXPECT_EQ(CvGui::IsMoreImportantThan(order[i], order[j]), i < j)
                    << order[i]->GetLabel() << " vs " << order[j]->GetLabel();
            }
}
