// A protected folder that stops root too: the tests run as root in the build containers, and a
// folder's permissions only bind a process without the capabilities that pass through them.
#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

// Root passes through file permissions by three capabilities (DAC override, DAC read-search,
// file owner). While one of these lives the calling thread works without them in its effective
// set, as an ordinary user does; they stay permitted and come back at its end. Capabilities
// belong to a thread, and the file services run on the thread that calls them, so a protected
// folder stops them under root too. A thread started while one lives inherits the reduced set
// (a layer's worker started by a call made meanwhile).
class SansPassePartout {
public:
    SansPassePartout()
    {
        ok_ = ::syscall(SYS_capget, &entete_, avant_) == 0;
        if (!ok_)
            return;
        __user_cap_data_struct sans[2] = {avant_[0], avant_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            sans[cap / 32].effective &= ~(1u << (cap % 32));
        ok_ = ::syscall(SYS_capset, &entete_, sans) == 0;
    }
    ~SansPassePartout()
    {
        if (ok_)
            ::syscall(SYS_capset, &entete_, avant_);
    }
    SansPassePartout(const SansPassePartout&) = delete;
    SansPassePartout& operator=(const SansPassePartout&) = delete;

    bool ok() const { return ok_; }

private:
    __user_cap_header_struct entete_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct avant_[2]{};
    bool ok_ = false;
};

// The folder refuses a new file to this thread: the protection the test relies on really holds.
inline bool refuseUnFichier(const QString& dossier)
{
    const QByteArray essai = QFile::encodeName(dossier + QStringLiteral("/essai"));
    const int fd = ::open(essai.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(essai.constData());
        return false;
    }
    return errno == EACCES;
}
