// The page edits an answer as the terminal's line editor does, whether it is typed on the
// document or into the #type field: Backspace takes back a character, Ctrl-U the whole
// answer, Ctrl-W the last word and the blanks after it. The game gets the edited answer
// (its screen is the engine's for that answer) and the journal keeps it, with the length the
// line reached while it was typed when that was longer.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as web from './harness.mjs';

const playwright = await web.requirements({ needsReference: true });

const backspace = { key: 'Backspace' };
const eraseLine = { key: 'Control+U' };
const eraseWord = { key: 'Control+W' };

// In turn from the first command prompt; each answer leads to the next case's question.
const cases = [
    { name: 'Backspace takes back the last character', keys: ['L', backspace, 'D'], answer: 'D', reach: 1 },
    { name: 'Backspace on an empty answer does nothing', keys: [backspace, backspace, 'S'], answer: 'S', reach: 1 },
    { name: 'each Backspace takes back one character', keys: ['xyzz', backspace, backspace], answer: 'xy', reach: 4 },
    { name: 'Ctrl-U takes back the whole answer', keys: ['one two', eraseLine, 'L'], answer: 'L', reach: 7 },
    { name: 'Ctrl-U on an empty answer does nothing', keys: [eraseLine, 'D'], answer: 'D', reach: 1 },
    { name: 'Ctrl-W twice takes back two words', keys: ['D wrong', eraseWord, eraseWord, 'L'], answer: 'L', reach: 7 },
    { name: 'Ctrl-W takes the blanks after the word with it', keys: ['ab cd  ', eraseWord], answer: 'ab ', reach: 7 },
    { name: 'Ctrl-W on blanks only takes them', keys: ['   ', eraseWord, 'S'], answer: 'S', reach: 3 },
    { name: 'Ctrl-W keeps the blank before the word', keys: ['X Y', eraseWord], answer: 'X ', reach: 3 },
    { name: 'Ctrl-W in a number', keys: ['1100 wrong', eraseWord], answer: '1100 ', reach: 10 },
];
const start = ['n', 'b'];

async function press(page, keys) {
    for (const key of keys) {
        if (typeof key === 'string') await page.keyboard.type(key);
        else await page.keyboard.press(key.key);
    }
    await page.keyboard.press('Enter');
}

test('answers are edited as the line editor promises, on the document and in #type', async (t) => {
    const server = await web.serve();
    const chromium = await web.launch(playwright);
    try {
        const page = web.watchProblems(await (await chromium.newContext()).newPage());
        await web.open(page, server.origin, `?galaxy=${web.galaxy}`);
        const given = [];
        for (const text of start) await web.answer(page, text);
        for (const way of ['document', '#type']) {
            for (const c of cases) {
                await t.test(`${way}: ${c.name}`, async () => {
                    if (way === '#type') await page.focus('#type');
                    else await page.evaluate(() => document.activeElement?.blur());
                    const { waits } = await web.pageState(page);
                    await press(page, c.keys);
                    await web.settle(page, waits);
                    given.push(c.answer);
                    const expected = web.referenceScreen(web.galaxy, [...start, ...given]);
                    const difference = web.screenDifference(await web.readScreen(page), expected);
                    assert.equal(difference, null);
                });
            }
        }

        const kept = (await web.downloadJournal(page))
            .split('\n')
            .map((line) => line.match(/^[a-z-]+ [0-9a-f]{8}(?:\/(\d+))?(?:\+\d+)? (.*)$/))
            .filter(Boolean)
            .slice(start.length)
            .map(([, reach, text]) => ({ text, reach: reach === undefined ? text.length : Number(reach) }));
        const typed = [...cases, ...cases].map((c) => ({ text: c.answer, reach: c.reach }));
        assert.deepEqual(kept, typed);
        web.assertQuiet(page);
    } finally {
        await chromium.close();
        await server.close();
    }
});
