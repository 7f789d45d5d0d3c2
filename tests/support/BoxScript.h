// Answers the program's message and input boxes in tests. Every box is recorded; answers come
// from a queue, and when the queue is empty the box's default button is taken (input boxes
// answer OK with their default text). A test that expects no box checks requests(); a notice
// (Vb::Notice) is recorded with waits false and takes no queued answer.
#pragma once

#include <deque>
#include <vector>

#include "common/VbMsgBox.h"

class BoxScript {
public:
    // Installs this script as the box hook for its lifetime (the previous hook comes back after).
    BoxScript();
    ~BoxScript();
    BoxScript(const BoxScript&) = delete;
    BoxScript& operator=(const BoxScript&) = delete;

    // Queues the answer of the next message box.
    void answer(int button);
    // Queues the answer of the next input box (vbCancel to cancel it).
    void answerInput(const QString& text, int button = Vb::vbOK);

    const std::vector<Vb::BoxRequest>& requests() const { return requests_; }
    void clear() { requests_.clear(); }

    // The hook the test main installs: default answers, nothing recorded.
    static void installDefault();

private:
    Vb::BoxAnswer respond(const Vb::BoxRequest& request);

    std::deque<Vb::BoxAnswer> answers_;
    std::vector<Vb::BoxRequest> requests_;
    Vb::BoxHook previous_;
};
