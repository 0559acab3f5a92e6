// A reload takes the voyage up again where it stood: the same screen at the same question,
// and from there it goes on as it would have without the reload.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as web from './harness.mjs';

const playwright = await web.requirements({ needsReference: true });

// Where the page is reloaded, by the answers given before: inside a command (the torpedo's
// count asked), and at the command prompt after a battle.
const reloads = [
    { given: 10, question: 'torpedo-count' },
    { given: 15, question: 'command' },
];

test('a reload mid-voyage brings back its screen and question, and the voyage goes on', async () => {
    const server = await web.serve();
    const chromium = await web.launch(playwright);
    try {
        const page = web.watchProblems(await (await chromium.newContext()).newPage());
        let state = await web.open(page, server.origin, `?galaxy=${web.galaxy}`);
        for (let given = 0; given < web.voyage.length; ++given) {
            const reload = reloads.find((r) => r.given === given);
            if (reload) {
                const expected = web.referenceScreen(web.galaxy, web.voyage.slice(0, given));
                assert.equal(expected.question, reload.question, 'the reload point is where it was meant to be');
                await page.reload();
                state = await web.nextQuestion(page, 0);
                assert.equal(state.question, reload.question);
                const difference = web.screenDifference(await web.readScreen(page), expected);
                assert.equal(difference, null, `reloaded after ${given} answers: ${difference}`);
            }
            state = await web.answer(page, web.voyage[given]);
            if (given > reloads[0].given) {
                const expected = web.referenceScreen(web.galaxy, web.voyage.slice(0, given + 1));
                const difference = web.screenDifference(await web.readScreen(page), expected);
                assert.equal(difference, null, `after answer ${given + 1}: ${difference}`);
            }
        }
        assert.equal(state.state, 'ended');
        web.assertQuiet(page);
    } finally {
        await chromium.close();
        await server.close();
    }
});
