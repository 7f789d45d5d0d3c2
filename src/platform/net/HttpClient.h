// HttpClient: the HTTP client of the communications window, on QNetworkAccessManager. One GET at a
// time; the answer's body is kept in memory (never written to a file) up to a size limit, and the
// whole request has a time limit. A redirect never leads to a less safe scheme.
//
// Threads: the user-interface thread only; the results come from the event loop.
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Starts a GET: false (nothing sent) while another request runs.
    bool Get(const QUrl& url, qint64 nOctetsMax, int32_t nDelaiMs);
    // Stops the request (no result is reported for it).
    void Stop();
    bool EnCours() const { return !reponse_.isNull(); }

    enum class Echec { Connexion, TropGrand };

signals:
    // An answer came: its status code, its status line ("HTTP/1.1 404 Not Found"; Qt keeps the
    // minor version of HTTP/1 answers to itself, so they all read HTTP/1.1) and body.
    void Reponse(int nStatut, const QString& sLigneStatut, const QByteArray& corps);
    // No usable answer: refused or lost connection, unknown host, TLS failure or time limit
    // (Connexion), or a body over the size limit (TropGrand).
    void Erreur(HttpClient::Echec echec, const QString& sTexte);

private:
    void fin();

    QNetworkAccessManager* reseau_ = nullptr;
    QPointer<QNetworkReply> reponse_;
    QTimer delai_;
    QByteArray corps_;
    qint64 max_ = 0;
    bool tropGrand_ = false;
    bool horsDelai_ = false;
};
