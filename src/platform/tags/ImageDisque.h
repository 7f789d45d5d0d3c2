// ImageDisque: the pictures the wall and the playlist show (a cart's cover, the program's default
// picture) read from disk beside the interface thread. A picture may sit on a share that answers in
// seconds; the interface thread only asks, and is handed the result when the read has ended.
//
// Threads: lireAcote() is called from the interface thread; the reads run on a small pool of the
// layer's own, and the result goes back to the context object's thread through its event queue.
#pragma once

#include <functional>

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tags {

struct ImageLue {
    QString chemin;  // the first candidate that was a regular file (empty: none was)
    QImage image;    // its picture (null: the file is no picture it can read)
};

// Tries the candidate paths (local paths, their letters' case found on disk) in order and reads the first that is a regular file, then
// hands what it found to fini on contexte's thread. Nothing is handed over once contexte is gone.
// The last picture read is kept while its file's stamp stays the same (the carts mostly show the
// program's one default picture).
void lireAcote(const QStringList& candidats, QObject* contexte, std::function<void(const ImageLue&)> fini);

// Waits (at most ms) for every read under way to end, then hands their results over: for tests,
// and never on the interface thread of the program.
bool attendreLectures(int ms);

}  // namespace tags
