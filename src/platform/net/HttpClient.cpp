/*
 * Ends a GET with one signal, Reponse or Erreur, unless Stop cuts it short. reponse_ marks the
 * current request: the reply's callbacks compare themselves with it, so a reply already let go
 * changes nothing. Both limits work alike: a flag is set and the reply aborted, and the finished
 * signal that follows leads to fin, which reads the flags first.
 */
#include "platform/net/HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

HttpClient::HttpClient(QObject* parent) : QObject(parent), reseau_(new QNetworkAccessManager(this))
{
    delai_.setSingleShot(true);
    connect(&delai_, &QTimer::timeout, this, [this] {
        if (!reponse_)
            return;
        horsDelai_ = true;
        reponse_->abort();
    });
}

HttpClient::~HttpClient()
{
    Stop();
}

bool HttpClient::Get(const QUrl& url, qint64 nOctetsMax, int32_t nDelaiMs)
{
    if (reponse_)
        return false;
    QNetworkRequest requete(url);
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    requete.setMaximumRedirectsAllowed(3);
    corps_.clear();
    max_ = nOctetsMax;
    tropGrand_ = false;
    horsDelai_ = false;
    reponse_ = reseau_->get(requete);
    QNetworkReply* r = reponse_;
    connect(r, &QIODevice::readyRead, this, [this, r] {
        if (r != reponse_)
            return;
        corps_ += r->readAll();
        // With a limit of 100, a body of 100 bytes passes and the 101st byte aborts.
        if (corps_.size() > max_) {
            tropGrand_ = true;
            r->abort();
        }
    });
    connect(r, &QNetworkReply::finished, this, [this, r] {
        if (r == reponse_)
            fin();
        r->deleteLater();
    });
    delai_.start(nDelaiMs);
    return true;
}

void HttpClient::Stop()
{
    delai_.stop();
    if (QNetworkReply* r = reponse_) {
        // Cleared before abort, which emits finished: the handler then skips fin and only deletes
        // the reply.
        reponse_ = nullptr;
        r->abort();
    }
}

void HttpClient::fin()
{
    delai_.stop();
    QNetworkReply* r = reponse_;
    // EnCours is already false when the signals below go out; r stays valid, as its deletion is
    // deferred.
    reponse_ = nullptr;
    if (tropGrand_) {
        emit Erreur(Echec::TropGrand, QStringLiteral("réponse de plus de %1 octets").arg(max_));
        return;
    }
    if (horsDelai_) {
        emit Erreur(Echec::Connexion, QStringLiteral("délai dépassé"));
        return;
    }
    // A 404 also sets the reply's error, so the presence of a status decides whether an answer
    // came.
    const QVariant statut = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statut.isValid()) {
        emit Erreur(Echec::Connexion, r->errorString());
        return;
    }
    corps_ += r->readAll();
    if (corps_.size() > max_) {
        emit Erreur(Echec::TropGrand, QStringLiteral("réponse de plus de %1 octets").arg(max_));
        return;
    }
    // A body cut short by a lost connection is no answer.
    if (r->error() == QNetworkReply::RemoteHostClosedError || r->error() == QNetworkReply::ProtocolFailure) {
        emit Erreur(Echec::Connexion, r->errorString());
        return;
    }
    const bool http2 = r->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    const QString ligne = (http2 ? QStringLiteral("HTTP/2 ") : QStringLiteral("HTTP/1.1 ")) +
                          QString::number(statut.toInt()) + u' ' +
                          r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Without a reason phrase the line would end in a space: "HTTP/2 200 " becomes "HTTP/2 200".
    emit Reponse(statut.toInt(), ligne.trimmed(), corps_);
}
