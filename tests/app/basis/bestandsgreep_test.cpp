#include "app/basis/bestandsgreep.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

using namespace zindra::app;
using namespace zindra::app::basis;

namespace {

bool open_fd(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(Bestandsgreep, ADescriptorIsClosedExactlyOnceByWhoeverOwnsItLast) {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    {
        basis::Bestandsgreep a(p[0]), b(p[1]);
        basis::Bestandsgreep c(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(c.fd(), p[0]);
        c = std::move(b);  // p[0] goes now, p[1] moves on
        EXPECT_FALSE(open_fd(p[0]));
        EXPECT_TRUE(open_fd(p[1]));
        c = std::move(c);  // a self-move keeps it
        EXPECT_TRUE(open_fd(p[1]));
    }
    EXPECT_FALSE(open_fd(p[1]));
}

TEST(Bestandsgreep, CloseReportsItsErrorAndReleaseGivesTheDescriptorAway) {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    basis::Bestandsgreep g(p[0]);
    EXPECT_EQ(g.sluit(), 0);
    EXPECT_EQ(g.sluit(), 0);  // nothing left to close
    EXPECT_FALSE(open_fd(p[0]));

    basis::Bestandsgreep w(p[1]);
    int los = w.laat_los();
    EXPECT_FALSE(w);
    EXPECT_TRUE(open_fd(los));
    ::close(los);

    basis::Bestandsgreep weg(los);  // already closed behind its back
    EXPECT_EQ(weg.sluit(), -1);
    EXPECT_EQ(errno, EBADF);

    errno = ENOENT;
    { Bestandsgreep stil(::dup(STDERR_FILENO)); }
    EXPECT_EQ(errno, ENOENT);  // a close on the way out leaves errno to the caller
}
