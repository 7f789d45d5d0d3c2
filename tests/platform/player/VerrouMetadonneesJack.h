// The JACK library's metadata database held as a process killed in the middle of a write leaves
// it. Every client open of the library (jack_client_open, in any program of the user, before it
// even looks for a server) opens that Berkeley DB database, /dev/shm/jack_db-<uid>/metadata.db,
// whose hash access method reads its first page under a read lock. A write lock on that page taken
// by a locker that never lets go (a process that died holding it: nothing in the library's
// environment ever frees a dead locker's locks) keeps each open waiting there, holding the
// library's lock on every other open and close of its process. A process killed while its open
// waits there is granted the lock when it is let go, and holds it in turn for good. Only in a JACK world of
// the test's own (MondeJackPrive.h): the user's other programs would hang as well.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <db.h>

namespace jack_test {

class VerrouMetadonnees {
public:
    // Opens the library's database as the library does (created when it is not there) and takes
    // the lock; tenu() says whether it holds.
    VerrouMetadonnees()
    {
        const std::string dossier = "/dev/shm/jack_db-" + std::to_string(::getuid());
        ::mkdir(dossier.c_str(), 0770);
        if (db_env_create(&env_, 0) != 0)
            return;
        if (env_->open(env_, dossier.c_str(), DB_CREATE | DB_INIT_LOCK | DB_INIT_MPOOL | DB_THREAD, 0) != 0)
            return;
        if (db_create(&db_, env_, 0) != 0)
            return;
        const std::string fichier = dossier + "/metadata.db";
        if (db_->open(db_, nullptr, fichier.c_str(), nullptr, DB_HASH, DB_CREATE | DB_THREAD, 0666) != 0)
            return;
        DB_LOCK_ILOCK objet;
        std::memset(&objet, 0, sizeof objet);
        objet.pgno = 0;  // the database's first page, which an open reads
        objet.type = DB_PAGE_LOCK;
        DB_MPOOLFILE* mpf = db_->get_mpf(db_);
        if (mpf->get_fileid(mpf, objet.fileid) != 0 || env_->lock_id(env_, &locker_) != 0)
            return;
        DBT dbt;
        std::memset(&dbt, 0, sizeof dbt);
        dbt.data = &objet;
        dbt.size = sizeof objet;
        tenu_ = env_->lock_get(env_, locker_, 0, &dbt, DB_LOCK_WRITE, &verrou_) == 0;
    }
    ~VerrouMetadonnees()
    {
        lacher();
        if (db_)
            db_->close(db_, 0);
        if (env_)
            env_->close(env_, 0);
    }
    VerrouMetadonnees(const VerrouMetadonnees&) = delete;
    VerrouMetadonnees& operator=(const VerrouMetadonnees&) = delete;

    bool tenu() const { return tenu_; }
    // The lock let go: the opens that waited go on.
    void lacher()
    {
        if (!tenu_)
            return;
        env_->lock_put(env_, &verrou_);
        env_->lock_id_free(env_, locker_);
        tenu_ = false;
    }

private:
    DB_ENV* env_ = nullptr;
    DB* db_ = nullptr;
    u_int32_t locker_ = 0;
    DB_LOCK verrou_{};
    bool tenu_ = false;
};

}  // namespace jack_test
