#include "platform/SecureRandom.h"
#include "platform/testing/ScriptedRandom.h"

#include <gtest/gtest.h>
#include <set>

TEST(SecureRandom, SystemGeneratorGivesVaryingBytes) {
    QByteArray a = SecureRandom::current().bytes(32);
    QByteArray b = SecureRandom::current().bytes(32);
    ASSERT_EQ(a.size(), 32);
    EXPECT_NE(a, b);
    std::set<char> distinct(a.begin(), a.end());
    EXPECT_GT(distinct.size(), 8u);
}

TEST(SecureRandom, ScriptedSourceReplaysItsScriptThenItsTail) {
    {
        ScriptedRandom scripted({1, 2, 3}, 9);
        EXPECT_EQ(SecureRandom::current().bytes(5), QByteArray("\x01\x02\x03\x09\x09", 5));
        EXPECT_EQ(scripted.drawn(), 5u);
    }
    EXPECT_EQ(SecureRandom::current().bytes(16).size(), 16);
}
