/*
 * Serves boxes first in, first out while a BoxScript lives, falling back on defaultAnswer when the
 * queue is empty or the box is a notice.
 */
#include "support/BoxScript.h"

namespace {

Vb::BoxAnswer defaultAnswer(const Vb::BoxRequest& request)
{
    Vb::BoxAnswer a;
    if (request.kind == Vb::BoxRequest::Kind::Input) {
        a.button = Vb::vbOK;
        a.text = request.defaultText;
    } else {
        a.button = Vb::DefaultButton(request.style);
    }
    return a;
}

}  // namespace

BoxScript::BoxScript()
{
    // The hook captures this, so the destructor must put the earlier hook back. Scripts that
    // overlap have to end in reverse order, or a hook to a dead script would return.
    previous_ = Vb::SetBoxHook([this](const Vb::BoxRequest& r) { return respond(r); });
}

BoxScript::~BoxScript()
{
    Vb::SetBoxHook(previous_);
}

void BoxScript::answer(int button)
{
    answers_.push_back(Vb::BoxAnswer{button, QString()});
}

void BoxScript::answerInput(const QString& text, int button)
{
    answers_.push_back(Vb::BoxAnswer{button, text});
}

Vb::BoxAnswer BoxScript::respond(const Vb::BoxRequest& request)
{
    requests_.push_back(request);
    // A notice waits for no answer: the queued answers are for the boxes that do.
    if (!request.waits || answers_.empty())
        return defaultAnswer(request);
    Vb::BoxAnswer a = answers_.front();
    answers_.pop_front();
    return a;
}

void BoxScript::installDefault()
{
    Vb::SetBoxHook(defaultAnswer);
}
