#include <QByteArray>
#include <QUuid>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <thread>
#include <vector>

#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbSession.h"

namespace {

// A connection of its own per test, closed at the end.
struct Connection {
    XcbSession::PrivateConnection opened = XcbSession::openPrivateConnection();
    ~Connection()
    {
        if (opened.connection)
            xcb_disconnect(opened.connection);
    }
};

// A name no client on the display has used: the test server keeps its atoms between repeats.
QByteArray freshName()
{
    return "TAVRIX_TEST_" + QUuid::createUuid().toByteArray(QUuid::Id128).toUpper();
}

TEST(XcbAtoms, InternsOnceAndAgreesWithTheServer)
{
    Connection mine;
    Connection other;
    ASSERT_TRUE(mine.opened.connection && other.opened.connection);
    XcbAtoms atoms(mine.opened.connection);
    XcbAtoms elsewhere(other.opened.connection);

    const QByteArray name = freshName();
    const uint32_t atom = atoms.atom(name);
    ASSERT_NE(atom, uint32_t(XCB_ATOM_NONE));
    EXPECT_EQ(atoms.atom(name), atom);
    EXPECT_EQ(atoms.existingAtom(name), atom);
    // Atoms belong to the server: another client sees the same one, and the name comes back from it.
    EXPECT_EQ(elsewhere.existingAtom(name), atom);
    EXPECT_EQ(elsewhere.name(atom), name);
    EXPECT_EQ(atoms.name(atom), name);
    EXPECT_NE(atoms.atom(freshName()), atom);
}

TEST(XcbAtoms, AMissingNameIsNotCreatedAndIsAskedAgain)
{
    Connection mine;
    Connection other;
    ASSERT_TRUE(mine.opened.connection && other.opened.connection);
    XcbAtoms atoms(mine.opened.connection);

    const QByteArray name = freshName();
    EXPECT_EQ(atoms.existingAtom(name), uint32_t(XCB_ATOM_NONE));
    EXPECT_EQ(XcbAtoms(other.opened.connection).existingAtom(name), uint32_t(XCB_ATOM_NONE)) << "the lookup created it";
    const uint32_t created = XcbAtoms(other.opened.connection).atom(name);
    ASSERT_NE(created, uint32_t(XCB_ATOM_NONE));
    EXPECT_EQ(atoms.existingAtom(name), created) << "an earlier miss was remembered";
}

TEST(XcbAtoms, NamesOfSeveralAtomsInOrder)
{
    Connection mine;
    ASSERT_TRUE(mine.opened.connection);
    XcbAtoms atoms(mine.opened.connection);
    const QByteArray name = freshName();
    const uint32_t atom = atoms.atom(name);
    const uint32_t unknown = 0x1FFFFFFF; // far above any atom the server has handed out

    const QList<QByteArray> names = atoms.names({uint32_t(XCB_ATOM_STRING), atom, XCB_ATOM_NONE, unknown, atom});
    EXPECT_EQ(names, (QList<QByteArray>{"STRING", name, {}, {}, name}));
    // The unknown atom's error was taken, not left behind as an event on the connection.
    xcb_generic_event_t* event = xcb_poll_for_event(mine.opened.connection);
    EXPECT_EQ(event, nullptr) << int(event->response_type);
    free(event);
    EXPECT_FALSE(xcb_connection_has_error(mine.opened.connection));
}

TEST(XcbAtoms, ThreadsSharingOneCacheGetTheSameAtoms)
{
    Connection mine;
    ASSERT_TRUE(mine.opened.connection);
    XcbAtoms atoms(mine.opened.connection);
    std::vector<QByteArray> names;
    for (int i = 0; i < 20; ++i)
        names.push_back(freshName());

    std::vector<std::vector<uint32_t>> seen(4);
    std::vector<std::thread> threads;
    for (auto& list : seen) {
        threads.emplace_back([&atoms, &names, &list] {
            for (const QByteArray& name : names)
                list.push_back(atoms.atom(name));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_NE(seen[0][i], uint32_t(XCB_ATOM_NONE));
        for (const auto& list : seen)
            EXPECT_EQ(list[i], seen[0][i]) << names[i].constData();
        EXPECT_EQ(atoms.name(seen[0][i]), names[i]);
    }
}

} // namespace
