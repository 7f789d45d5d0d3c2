// The common file dialog control of a window (a `CMDialog`): the caller sets its properties,
// shows it, and reads the chosen path and filter back from it. Tests install a hook that answers
// in place of the modal dialog, with the properties as the caller left them.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>

class QWidget;

class CommonDialog {
public:
    // True: a cancelled dialog is an error for the caller (ShowSave answers false then). The
    // dialog answers false on a cancel either way; the property is kept for the callers that set it.
    bool CancelError = false;
    QString DialogTitle;
    QString InitDir;
    // Pairs of label and patterns, all separated by "|": "wav|*.wav;*.wave|mp3|*.mp3".
    QString Filter;
    // 1-based pair of Filter shown first; after the dialog, the pair the user chose.
    int16_t FilterIndex = 1;
    // The proposed name; after the dialog, the chosen path.
    QString FileName;

    // The save dialog, modal over parent: true with FileName and FilterIndex set when a file was
    // chosen, false when cancelled (FileName unchanged). It asks no overwrite question of its
    // own: the callers ask theirs.
    bool ShowSave(QWidget* parent = nullptr);

    // Answers the dialogs instead of showing them: the hook sets FileName and FilterIndex and
    // answers true, or answers false for a cancel. Returns the hook it replaces.
    using Hook = std::function<bool(CommonDialog& dialog)>;
    static Hook SetHook(Hook hook);
};
