// Letting the thread's pending window messages through while work goes on.
#pragma once

namespace stub {

// One pass over the queue (peek, translate, dispatch) that returns at once when nothing
// is pending. A pass asked for within a millisecond of the previous one is skipped: the
// queue is still serviced about a thousand times a second, and work that calls this
// between small steps (a transfer, an extraction) is not slowed by an empty queue.
void PumpMessagesOnce();
// Dispatches what is pending until the queue is empty or budgetMs have passed; never
// waits for new messages. Skipped like PumpMessagesOnce.
void PumpPendingMessages(unsigned budgetMs);
// Keeps processing messages for the given time, sleeping while the queue is empty.
void PumpMessagesFor(unsigned milliseconds);

}  // namespace stub
