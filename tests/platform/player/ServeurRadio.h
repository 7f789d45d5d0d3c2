// A web radio server on the loopback network for the stream tests: one thread per connection,
// answering by path:
//   /radio      an endless ICY MP3 stream (the sound file again and again), metadata every
//               kMetaint bytes holding the block set by setMeta (icy-name "Radio Test")
//   /fin        the same sound once, then the connection closes
//   /direct     /radio as a live server sends it: a 2-second burst, then 128 kb/s
//   /page       an HTML page;  /absent a 404;  /boucle a redirect to itself
//   /muet       accepts and never answers;  /entetes  sends header lines without end
//   /liste.m3u, /liste.pls   a playlist whose first http entry is /radio
//   /grosse.m3u a playlist of 70 KB whose entry comes last
//   /metazero   the sound once under "icy-metaint: 0" (a server that announces no metadata)
//   /metalongue the sound's first kMetaint bytes, then a metadata block announcing 4080 bytes of
//               which 20 come, then the end of the connection
//   /chaine.ogg a chained Ogg stream without ICY metadata: the parts set by setOgg, the first at
//               once and each next one once the test lets it go (libererPartie); the connection
//               then stays open
// It counts the connections open now, so a test sees a client let one go.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include "platform/player/PlayerMedia.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace player_test {

// The sound a web radio sends: an MP3 sine at 128 kb/s, bare frames (no tag, no header frame), so
// that passes of it join into one stream.
inline bool makeRadioMp3(const QString& path, double seconds)
{
    return makeSine(path, seconds,
                    {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k"),
                     QStringLiteral("-write_xing"), QStringLiteral("0"), QStringLiteral("-id3v2_version"),
                     QStringLiteral("0")});
}

class ServeurRadio {
public:
    static constexpr qsizetype kMetaint = 8192;

    explicit ServeurRadio(const QString& mp3)
    {
        QFile f(mp3);
        if (f.open(QIODevice::ReadOnly))
            son_ = f.readAll();
        ecoute_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int un = 1;
        ::setsockopt(ecoute_, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(ecoute_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(ecoute_, 16);
        socklen_t l = sizeof a;
        ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&a), &l);
        port_ = ntohs(a.sin_port);
        accepteur_ = std::thread([this] { accepter(); });
    }

    ~ServeurRadio()
    {
        arret_ = true;
        accepteur_.join();
        ::close(ecoute_);
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::thread& t : clients_)
            t.join();
    }

    QString url(const QString& chemin) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(chemin);
    }
    // The metadata block sent from now on (bytes as they go on the wire).
    void setMeta(const QByteArray& meta)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        meta_ = meta;
    }
    // The parts of /chaine.ogg (each a whole Ogg file: joined, they make a chained stream).
    void setOgg(const QList<QByteArray>& parties)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        parties_ = parties;
    }
    // Lets the next part of /chaine.ogg go on every connection that waits for it.
    void libererPartie() { ++liberees_; }
    // How many parts of /chaine.ogg went out, over every connection.
    int partiesEnvoyees() const { return partiesEnvoyees_.load(); }
    int ouvertes() const { return ouvertes_.load(); }
    int connexions() const { return connexions_.load(); }
    bool valide() const { return !son_.isEmpty() && port_ != 0; }

private:
    void accepter()
    {
        while (!arret_) {
            pollfd p{ecoute_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int s = ::accept(ecoute_, nullptr, nullptr);
            if (s < 0)
                continue;
            ++ouvertes_;
            ++connexions_;
            std::lock_guard<std::mutex> lock(mutex_);
            clients_.emplace_back([this, s] {
                servir(s);
                ::close(s);
                --ouvertes_;
            });
        }
    }

    // Writes everything unless the client went away or the server stops.
    bool envoyer(int s, const QByteArray& d)
    {
        qsizetype fait = 0;
        while (fait < d.size()) {
            if (arret_)
                return false;
            pollfd p{s, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if (p.revents & (POLLERR | POLLHUP))
                return false;
            const ssize_t n = ::send(s, d.constData() + fait, static_cast<size_t>(d.size() - fait), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            fait += n;
        }
        return true;
    }

    // Waits until the client closes or the server stops.
    void attendreFermeture(int s)
    {
        char tampon[512];
        while (!arret_) {
            pollfd p{s, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if (::recv(s, tampon, sizeof tampon, 0) <= 0)
                return;
        }
    }

    void servir(int s)
    {
        QByteArray requete;
        char tampon[1024];
        while (!requete.contains("\r\n\r\n") && requete.size() < 8192 && !arret_) {
            pollfd p{s, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(s, tampon, sizeof tampon, 0);
            if (n <= 0)
                return;
            requete.append(tampon, n);
        }
        const QByteArray chemin = requete.split(' ').value(1);
        const QByteArray radio = url(QStringLiteral("/radio")).toLatin1();
        if (chemin == "/radio" || chemin == "/fin" || chemin == "/direct") {
            const bool fin = chemin == "/fin";
            const bool direct = chemin == "/direct";
            constexpr qsizetype kOctetsParSeconde = 128000 / 8;
            const auto debut = std::chrono::steady_clock::now();
            qsizetype envoyes = 0;
            if (!envoyer(s, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Radio Test\r\n"
                            "icy-metaint: " + QByteArray::number(kMetaint) + "\r\n\r\n"))
                return;
            // The sound again and again (once for /fin), a metadata block after every kMetaint
            // bytes of sound wherever the passes join.
            qsizetype position = 0;
            qsizetype depuisMeta = 0;
            while (true) {
                if (position == son_.size()) {
                    if (fin)
                        return;
                    position = 0;
                }
                const qsizetype n = std::min(kMetaint - depuisMeta, son_.size() - position);
                QByteArray bloc = son_.mid(position, n);
                position += n;
                depuisMeta += n;
                if (depuisMeta == kMetaint) {
                    depuisMeta = 0;
                    QByteArray meta;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        meta = meta_;
                    }
                    const int l = static_cast<int>((meta.size() + 15) / 16);
                    meta.append(QByteArray(l * 16 - meta.size(), '\0'));
                    bloc.append(static_cast<char>(l));
                    bloc.append(meta);
                }
                if (!envoyer(s, bloc))
                    return;
                envoyes += bloc.size();
                // Past the burst, no faster than the sound's own rate.
                while (direct && !arret_) {
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - debut)
                                        .count();
                    if (envoyes <= kOctetsParSeconde * 2 + kOctetsParSeconde * ms / 1000)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
        } else if (chemin == "/metazero") {
            envoyer(s, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint: 0\r\n\r\n" + son_);
        } else if (chemin == "/metalongue") {
            envoyer(s, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint: " +
                           QByteArray::number(kMetaint) + "\r\n\r\n" + son_.left(kMetaint) + '\xff' +
                           QByteArray("StreamTitle='Coupé") + QByteArray(2, '\0'));
        } else if (chemin == "/chaine.ogg") {
            if (!envoyer(s, "HTTP/1.0 200 OK\r\nContent-Type: application/ogg\r\n\r\n"))
                return;
            for (int i = 0;; ++i) {
                QByteArray partie;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (i >= parties_.size())
                        break;
                    partie = parties_[i];
                }
                // Held until the test lets it go, unless the client leaves first.
                while (i >= liberees_.load()) {
                    if (arret_)
                        return;
                    pollfd p{s, POLLIN, 0};
                    if (::poll(&p, 1, 10) > 0 && ::recv(s, tampon, sizeof tampon, 0) <= 0)
                        return;
                }
                if (!envoyer(s, partie))
                    return;
                ++partiesEnvoyees_;
            }
            attendreFermeture(s);
        } else if (chemin == "/page") {
            envoyer(s, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>Bienvenue</body></html>");
        } else if (chemin == "/boucle") {
            envoyer(s, "HTTP/1.0 302 Found\r\nLocation: /boucle\r\nContent-Length: 0\r\n\r\n");
        } else if (chemin == "/entetes") {
            envoyer(s, "HTTP/1.0 200 OK\r\n");
            while (envoyer(s, "X-Bourrage: encore\r\n"))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (chemin == "/muet") {
            attendreFermeture(s);
        } else if (chemin == "/liste.m3u") {
            envoyer(s, "HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl\r\n\r\n#EXTM3U\r\n#EXTINF:-1,Radio\r\n"
                       "file:///etc/hostname\r\n" + radio + "\r\n");
        } else if (chemin == "/liste.pls") {
            envoyer(s, "HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\n\r\n[playlist]\nNumberOfEntries=1\nFile1=" +
                           radio + "\nTitle1=Radio\nLength1=-1\nVersion=2\n");
        } else if (chemin == "/grosse.m3u") {
            QByteArray corps = "#EXTM3U\n";
            while (corps.size() < 70 * 1024)
                corps += "#EXTINF:-1,Une longue liste sans adresse utile pour l'instant\n";
            envoyer(s, "HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl\r\n\r\n" + corps + radio + "\n");
        } else {
            envoyer(s, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
    }

    QByteArray son_;
    QByteArray meta_;
    QList<QByteArray> parties_;
    std::atomic<int> liberees_{1};
    std::atomic<int> partiesEnvoyees_{0};
    int ecoute_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> arret_{false};
    std::atomic<int> ouvertes_{0};
    std::atomic<int> connexions_{0};
    std::mutex mutex_;
    std::thread accepteur_;
    std::vector<std::thread> clients_;
};

}  // namespace player_test
