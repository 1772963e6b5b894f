// Letting the thread's pending window messages through while work goes on.
#pragma once

// One pass over the queue (peek, translate, dispatch). It returns at once when nothing
// is pending, so that work between passes (a transfer, an extraction) is not slowed by
// an empty queue.
void PumpMessagesOnce();
// Dispatches what is pending until the queue is empty or budgetMs have passed; never
// waits for new messages.
void PumpPendingMessages(unsigned budgetMs);
// Keeps processing messages for the given time, sleeping while the queue is empty.
void PumpMessagesFor(unsigned milliseconds);
