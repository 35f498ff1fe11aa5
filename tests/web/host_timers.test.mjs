// The page's timer rule for a delay on the real clock: never a wake before the deadline, never a
// short timer where the browser's clamp would hold it back, the last fraction in tasks of their
// own. The browser is the test's own model: a timer of N ms fires after max(N, clamp) ms.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { nextWake, TIMER_CLAMP_MS } from '../../web/host.js';

test('the next wake of a delay, by what is left and the clamp', () => {
    const cases = [
        // deadline, now, clamp, expected
        ['the deadline has come', 100, 100, 0, null],
        ['the deadline has passed, clamped or not', 100, 103.7, TIMER_CLAMP_MS, null],
        ['whole milliseconds left', 100, 91, 0, { timer: 9 }],
        ['a fraction rounds up, never down', 100, 91.2, 0, { timer: 9 }],
        ['a long wait under the clamp is a timer all the same', 100, 90.5, TIMER_CLAMP_MS, { timer: 10 }],
        ['as long as the clamp', 100, 96, TIMER_CLAMP_MS, { timer: 4 }],
        ['shorter than the clamp: a task first', 100, 97.5, TIMER_CLAMP_MS, { task: true }],
        ['shorter than the clamp where none applies', 100, 97.5, 0, { timer: 3 }],
        ['less than a millisecond left', 100, 99.6, 0, { task: true }],
        ['a sliver left after a timer', 100, 99.95, TIMER_CLAMP_MS, { task: true }],
    ];
    for (const [what, deadline, now, clamp, expected] of cases) {
        assert.deepEqual(nextWake(deadline, now, clamp), expected, what);
    }
});

// Waits of every length from every fraction of a millisecond, clamped or not: each ends at or
// after its deadline and within a millisecond of it, the clamp never reached by a short timer.
test('a wait by the rule ends on its deadline in the model browser', () => {
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    for (let i = 0; i < 5000; ++i) {
        const now0 = 1000 + random() * 50;
        const deadline = Math.floor(now0) + Math.floor(random() * 25);
        let clamp = random() < 0.5 ? TIMER_CLAMP_MS : 0;
        let now = now0;
        let next;
        for (let steps = 0; (next = nextWake(deadline, now, clamp)); ++steps) {
            assert.ok(steps < 200, `a wait for ${deadline} from ${now0} never ends`);
            if (next.timer) {
                now += Math.max(next.timer, clamp);
                clamp = TIMER_CLAMP_MS;  // set from a timer's own task
            } else {
                now += 0.05;  // a task of its own; a timer set in it is nested in nothing
                clamp = 0;
            }
        }
        assert.ok(now >= deadline && now - deadline < 1,
            `a wait for ${deadline} from ${now0} (clamp ${clamp}) ended at ${now}`);
    }
});
