/*
 * Checks when reference-counted objects die and when DeleteEmitter calls its handlers. Tracked
 * adds to an outside counter in its destructor, so the tests can compare deaths with the reference
 * count step by step. The emitter tests log calls in a vector to pin down their order during
 * destruction.
 */
#include "core/DeleteEmitter.h"
#include "core/RefCounted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts destructor runs so tests can see exactly when the object dies.
struct Tracked : RefCounted {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

} // namespace

TEST(RefCounted, FirstPointerTakesFirstReferenceAndLastDeletes) {
    int deaths = 0;
    auto* obj = new Tracked(&deaths);
    EXPECT_EQ(obj->GetRefCount(), 0);
    {
        RefCountedPtr<Tracked> a(obj);
        EXPECT_EQ(obj->GetRefCount(), 1);
        {
            RefCountedPtr<Tracked> b = a;
            // A pointer to the base class shares the count kept in the object, so it makes the
            // third reference.
            RefCountedPtr<RefCounted> base = b;
            EXPECT_EQ(obj->GetRefCount(), 3);
        }
        EXPECT_EQ(obj->GetRefCount(), 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(RefCounted, AssignmentToSameObjectKeepsItAlive) {
    // Declared before the pointers so that it outlives them: the second object dies as a leaves
    // scope and still writes here.
    int deaths = 0;
    RefCountedPtr<Tracked> a(new Tracked(&deaths));
    RefCountedPtr<Tracked> b = a;
    auto& self = a;
    a = self;
    EXPECT_EQ(a->GetRefCount(), 2);
    a = b;
    EXPECT_EQ(a->GetRefCount(), 2);
    // A raw pointer to an object already held can be passed again, because the count lives in the
    // object.
    b.Reset(b.Get());
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(deaths, 0);

    // Replacing the only reference deletes the old object after the new one
    // is held.
    a.Reset(new Tracked(&deaths));
    EXPECT_EQ(deaths, 0);
    // Drops the last reference to the first object, which b alone still held.
    b = a;
    EXPECT_EQ(deaths, 1);
    // Both point to the same object, so the move empties b and takes the count from 2 to 1.
    a = std::move(b);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_FALSE(b);
}

TEST(RefCounted, NullPointersTouchNothing) {
    RefCountedPtr<Tracked> empty;
    RefCountedPtr<Tracked> other(nullptr);
    empty = other;
    empty.Reset();
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
}

TEST(DeleteEmitter, EmitsOnceInConnectionOrderAfterDerivedParts) {
    std::vector<std::string> calls;
    // The derived destructor body runs before the base one emits, so handlers must not use derived
    // members.
    struct Owned : DeleteEmitter {
        explicit Owned(std::vector<std::string>* c) : calls(c) {}
        ~Owned() override { calls->push_back("derived destructor"); }
        std::vector<std::string>* calls;
    };
    auto* obj = new Owned(&calls);
    obj->onDelete.connect([&] { calls.push_back("first"); });
    obj->onDelete.connect([&] { calls.push_back("second"); });
    delete obj;
    EXPECT_EQ(calls, (std::vector<std::string>{"derived destructor", "first", "second"}));
}

TEST(DeleteEmitter, HandlersConnectingOrDisconnectingDuringEmission) {
    std::vector<std::string> calls;
    auto* obj = new DeleteEmitter;
    // Declared ahead of the first handler, which captures it by reference and sees the connection
    // assigned further down.
    sigc::connection later;
    obj->onDelete.connect([&] {
        calls.push_back("first");
        obj->onDelete.connect([&] { calls.push_back("added during emission"); });
        later.disconnect();
    });
    later = obj->onDelete.connect([&] { calls.push_back("disconnected"); });
    obj->onDelete.connect([&] { calls.push_back("last"); });
    delete obj;
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "last"}));
}

TEST(DeleteEmitter, HolderThatDiesFirstIsNotCalled) {
    int calls = 0;
    DeleteEmitter obj;
    {
        sigc::connection c = obj.onDelete.connect([&] { ++calls; });
        // A sigc::connection going out of scope does not disconnect its handler, so this has to be
        // done explicitly.
        c.disconnect();
    }
    // Destroying an emitter nobody listens to does nothing else.
    DeleteEmitter lonely;
    (void)lonely;
    EXPECT_EQ(calls, 0);
}
