// A journal the program wrote, opened in the page and continued: the voyage stands at the
// question it was left at with the engine's screen, goes on as it would have, and the page
// keeps writing the program's journal.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import * as web from './harness.mjs';

const playwright = await web.requirements({ needsProgram: true, needsReference: true });

test('a journal the program recorded is continued in the page', async () => {
    const directory = mkdtempSync(path.join(tmpdir(), 'quirdal-web-opened-'));
    const server = await web.serve();
    const chromium = await web.launch(playwright);
    try {
        // The program stopped after its last answer, before its goodbye: an interrupted voyage.
        const half = 15;
        const journal = web.recordedJournal(directory, web.voyage.slice(0, half));
        assert.match(journal, /\nend\n$/);
        const interrupted = journal.replace(/end\n$/, '');

        const page = web.watchProblems(await (await chromium.newContext()).newPage());
        await web.open(page, server.origin);
        await page.click('#voyages');
        await page.setInputFiles('#open-journal', {
            name: 'recorded.journal',
            mimeType: 'text/plain',
            buffer: Buffer.from(interrupted),
        });
        await page.click('#continue');
        let state = await web.nextQuestion(page, 0);
        const expected = web.referenceScreen(web.galaxy, web.voyage.slice(0, half));
        assert.equal(state.question, expected.question);
        const difference = web.screenDifference(await web.readScreen(page), expected);
        assert.equal(difference, null, `continued after ${half} answers: ${difference}`);

        for (const text of web.voyage.slice(half)) state = await web.answer(page, text);
        assert.equal(state.state, 'ended');
        const ended = web.referenceScreen(web.galaxy, web.voyage);
        assert.equal(web.screenDifference(await web.readScreen(page), ended), null);
        const kept = await web.downloadJournal(page, 'recorded.journal');
        assert.deepEqual(web.withoutTimes(kept), web.withoutTimes(web.recordedJournal(directory, web.voyage)));
        web.assertQuiet(page);
    } finally {
        await chromium.close();
        await server.close();
        rmSync(directory, { recursive: true, force: true });
    }
});
