// A voyage typed into the page is the engine's voyage: at every question the same screen,
// cell for cell in text and colour, the same cursor and the same question, and at its end the
// same goodbye.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as web from './harness.mjs';

const playwright = await web.requirements({ needsReference: true });

test('the page shows the engine screen at every question of a scripted voyage', async () => {
    const server = await web.serve();
    const chromium = await web.launch(playwright);
    try {
        const page = web.watchProblems(await (await chromium.newContext()).newPage());
        let state = await web.open(page, server.origin, `?galaxy=${web.galaxy}`);
        for (let given = 0; ; ++given) {
            const expected = web.referenceScreen(web.galaxy, web.voyage.slice(0, given));
            const difference = web.screenDifference(await web.readScreen(page), expected);
            const after = given === 0 ? 'the title' : `answer ${given} (${web.voyage[given - 1]})`;
            assert.equal(difference, null, `after ${after}: ${difference}`);
            if (given === web.voyage.length) break;
            assert.equal(state.state, 'waiting');
            state = await web.answer(page, web.voyage[given]);
        }
        assert.equal(state.state, 'ended', 'the goodbye ends the page');
        web.assertQuiet(page);
    } finally {
        await chromium.close();
        await server.close();
    }
});
