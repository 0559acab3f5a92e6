// The page's side of the browser edition: the screen's cells in the DOM, the keys, the
// sound, the journals in the browser's storage and the list of voyages. The game itself
// (quirdal.js and its module) calls in through Module.quirdal.
'use strict';
(() => {
    const rows = 25;
    const columns = 80;
    const journalKey = 'quirdal:journal:';
    const playingKey = 'quirdal:playing';
    const pageKey = 'quirdal:page';
    const openedKey = 'quirdal:opened';
    const lockPrefix = 'quirdal:voyage:';

    const body = document.body;
    const screen = document.getElementById('screen');
    const spoken = document.getElementById('spoken');
    const typeField = document.getElementById('type');
    const muteButton = document.getElementById('mute');
    const voyagesButton = document.getElementById('voyages');
    const panel = document.getElementById('voyage-panel');
    const list = document.getElementById('voyage-list');
    const heading = document.getElementById('voyage-heading');
    const opener = document.getElementById('open-journal');
    const replayButton = document.getElementById('replay');
    const continueButton = document.getElementById('continue');
    const statusLine = document.getElementById('status');

    // The screen: a row element of 80 cells for each of the 25 rows.
    const cells = [];
    for (let row = 0; row < rows; ++row) {
        const line = document.createElement('div');
        for (let col = 0; col < columns; ++col) {
            const cell = document.createElement('span');
            cell.className = 'c07';
            cell.textContent = ' ';
            line.appendChild(cell);
            cells.push(cell);
        }
        screen.appendChild(line);
    }

    // The sixteen colours of the game's screen, and a class for each pair of them.
    const palette = ['#000', '#00a', '#0a0', '#0aa', '#a00', '#a0a', '#a50', '#aaa',
                     '#555', '#55f', '#5f5', '#5ff', '#f55', '#f5f', '#ff5', '#fff'];
    const hex = (n) => n.toString(16).padStart(2, '0');
    const colours = [];
    for (let byte = 0; byte < 256; ++byte)
        colours.push(`.c${hex(byte)}{color:${palette[byte & 15]};background:${palette[byte >> 4]}}`);
    const style = document.createElement('style');
    style.textContent = colours.join('\n');
    document.head.appendChild(style);

    let glyphs = [];
    let cursor = null;

    function paint(changes, row, col) {
        for (const packed of changes) {
            const cell = cells[packed & 0xffff];
            cell.textContent = glyphs[(packed >>> 16) & 0xff];
            cell.className = 'c' + hex(packed >>> 24);
        }
        if (cursor) cursor.classList.remove('cursor');
        cursor = cells[(row - 1) * columns + (col - 1)] ?? null;
        if (cursor) cursor.classList.add('cursor');
        if (body.dataset.state === 'loading') body.dataset.state = 'playing';
    }

    // Sound, from the first key or touch on (browsers allow it only then), unless muted.
    let audio = null;
    let muted = false;
    function wakeSound() {
        if (audio || !window.AudioContext) return;
        audio = new AudioContext();
    }
    function sound(frequency, seconds, level) {
        if (!audio || muted || audio.state !== 'running') return;
        const oscillator = audio.createOscillator();
        const gain = audio.createGain();
        oscillator.type = 'square';
        oscillator.frequency.value = frequency;
        gain.gain.value = level;
        oscillator.connect(gain).connect(audio.destination);
        const start = audio.currentTime;
        oscillator.start(start);
        oscillator.stop(start + seconds);
    }
    const sleep = (milliseconds) => new Promise((done) => setTimeout(done, milliseconds));
    muteButton.addEventListener('click', () => {
        muted = !muted;
        muteButton.setAttribute('aria-pressed', String(muted));
        muteButton.textContent = muted ? 'Sound on' : 'Sound off';
        muteButton.blur();
    });

    // The keys, in the order pressed, for the game to take when it waits.
    const keys = [];
    let keyWaiter = null;
    function press(code) {
        wakeSound();
        keys.push(code);
        if (keyWaiter) keyWaiter();
    }
    function nextKey(milliseconds) {
        return new Promise((resolve) => {
            if (keys.length) return resolve(keys.shift());
            if (milliseconds === 0) return resolve(-1);
            const timer = milliseconds > 0 ? setTimeout(() => {
                keyWaiter = null;
                resolve(-1);
            }, milliseconds) : null;
            keyWaiter = () => {
                keyWaiter = null;
                if (timer !== null) clearTimeout(timer);
                resolve(keys.shift());
            };
        });
    }
    const controlKeys = { u: 21, w: 23, l: 12, d: 4, h: 8 };
    const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock',
                                  'NumLock', 'ScrollLock', 'Dead', 'Process', 'Unidentified',
                                  'Tab', 'Compose']);
    // A key as the game takes it (see src/web/web_keyboard.h); null for one it does not.
    function keyCode(event) {
        if (event.isComposing || event.metaKey || event.altKey) return null;
        if (event.ctrlKey) return controlKeys[event.key.toLowerCase()] ?? null;
        if (event.key === 'Enter') return 13;
        if (event.key === 'Backspace') return 8;
        if ([...event.key].length === 1) return event.key.codePointAt(0);
        return modifierKeys.has(event.key) ? null : 0;
    }
    document.addEventListener('keydown', (event) => {
        if (event.target === typeField || event.target === opener) return;
        if (event.target instanceof HTMLButtonElement && (event.key === ' ' || event.key === 'Enter'))
            return;
        const code = keyCode(event);
        if (code === null) return;
        event.preventDefault();
        press(code);
    });
    document.addEventListener('pointerdown', wakeSound);
    // The field for phones: its text goes to the game as it is typed, Enter ends the answer.
    let typed = '';
    typeField.addEventListener('input', () => {
        const now = [...typeField.value];
        const before = [...typed];
        let same = 0;
        while (same < now.length && same < before.length && now[same] === before[same]) ++same;
        for (let i = same; i < before.length; ++i) press(8);
        for (let i = same; i < now.length; ++i) press(now[i].codePointAt(0));
        typed = typeField.value;
    });
    // Enter ends the answer; Ctrl-U and Ctrl-W take back the answer or its last word, in the
    // game and in the field alike.
    typeField.addEventListener('keydown', (event) => {
        const code = event.key === 'Enter' ? 13 : keyCode(event);
        if (code !== 13 && code !== 21 && code !== 23) return;
        event.preventDefault();
        press(code);
        if (code === 23) typed = typed.replace(/[^ ]* *$/, '');
        else typed = '';
        typeField.value = typed;
    });

    // What the game does, for the page and for whoever drives it.
    let lastQuestion = '';
    function state(name, question) {
        if (name === 'waiting') {
            body.dataset.question = question;
            if (question !== lastQuestion || question !== 'title-key') speak();
            lastQuestion = question;
        } else {
            delete body.dataset.question;
        }
        body.dataset.state = name;
    }
    // A screen reader hears the screen's text whenever the game asks something.
    function speak() {
        const lines = [];
        for (let row = 0; row < rows; ++row) {
            let text = '';
            for (let col = 0; col < columns; ++col) text += cells[row * columns + col].textContent;
            lines.push(text.trimEnd());
        }
        spoken.textContent = lines.join('\n').trim();
    }

    // The journals, one item of localStorage each, their text appended an answer at a time.
    function journalNames() {
        const names = [];
        for (let i = 0; i < localStorage.length; ++i) {
            const key = localStorage.key(i);
            if (key.startsWith(journalKey)) names.push(key.slice(journalKey.length));
        }
        return names.sort();
    }
    const journalText = (name) => localStorage.getItem(journalKey + name);
    function store(how, name, text) {
        try {
            const key = journalKey + name;
            if (how === 0) {
                if (localStorage.getItem(key) !== null) return false;
                localStorage.setItem(key, text);
                playHere(name);
                hold(name);
            } else if (how === 1) {
                localStorage.setItem(key, (localStorage.getItem(key) ?? '') + text);
            } else {
                localStorage.setItem(key, text);
            }
            return true;
        } catch (error) {
            return false;
        }
    }
    const ended = (text) => /(^|\n)end\n$/.test(text);

    // The voyage this tab plays, to be taken up again when the page is reloaded, or when the
    // browser comes back to it (the last one any tab began).
    let playing = '';
    function playHere(name) {
        playing = name;
        sessionStorage.setItem(playingKey, name);
        localStorage.setItem(playingKey, name);
    }
    // A voyage is played in one tab at a time: the tab that plays it holds its lock (where the
    // browser has Web Locks) until it goes. A lock still held is waited for a moment, as a
    // reloaded page's may be, then left to the tab that has it.
    function hold(name, patience = 0) {
        if (!navigator.locks) return Promise.resolve(true);
        return new Promise((acquired) => {
            const options = patience > 0 ? { signal: AbortSignal.timeout(patience) }
                                         : { ifAvailable: true };
            navigator.locks.request(lockPrefix + name, options, (lock) => {
                acquired(lock !== null);
                return lock ? new Promise(() => {}) : undefined;
            }).catch(() => acquired(false));
        });
    }
    async function voyagesInPlay() {
        if (!navigator.locks) return playing ? [playing] : [];
        const { held } = await navigator.locks.query();
        return held.map((lock) => lock.name).filter((name) => name.startsWith(lockPrefix))
            .map((name) => name.slice(lockPrefix.length));
    }

    // What this load runs: a replay or a continued voyage when asked, the voyage this tab was
    // playing when it was left, or a new one.
    async function run() {
        const page = Number(localStorage.getItem(pageKey) ?? '0') + 1;
        localStorage.setItem(pageKey, String(page));
        const asked = new URLSearchParams(location.search);
        // ?galaxy=N: that many empty polls of the title's key wait, then the key (-1: none).
        const galaxy = asked.has('galaxy')
            ? Math.max(0, Math.floor(Number(asked.get('galaxy'))) || 0) : -1;
        if (asked.has('replay')) {
            const name = asked.get('replay');
            const text = name ? journalText(name) : sessionStorage.getItem(openedKey);
            const shown = name || sessionStorage.getItem(openedKey + ':name') || 'the journal';
            return `w ${page} -1 ${shown.replace(/\s/g, '_')}\n${text ?? ''}`;
        }
        let name = sessionStorage.getItem(playingKey) ?? localStorage.getItem(playingKey);
        if (asked.has('continue')) {
            name = asked.get('continue');
            history.replaceState(null, '', location.pathname);
        }
        const text = name ? journalText(name) : null;
        if (text !== null && !ended(text)) {
            if (await hold(name, 1500)) {
                playHere(name);
                return `r ${page} -1 ${name}\n${text}`;
            }
            statusLine.textContent = 'That voyage is being played in another tab; here is a new one.';
        }
        sessionStorage.removeItem(playingKey);
        return `p ${page} ${galaxy}`;
    }

    // The list of voyages, as the program's log words it, each row with its journal.
    function voyages(rowsText) {
        const lines = rowsText.split('\n').filter((line) => line.length > 0);
        list.replaceChildren();
        heading.textContent = lines.length ? lines[0].slice(lines[0].indexOf('\t') + 1) : '';
        for (const line of lines.slice(1)) {
            const tab = line.indexOf('\t');
            const name = line.slice(0, tab);
            const item = document.createElement('li');
            item.append(line.slice(tab + 1));
            const download = document.createElement('a');
            download.textContent = 'download';
            download.download = name.endsWith('.journal') ? name : name + '.journal';
            download.href = URL.createObjectURL(
                new Blob([journalText(name) ?? ''], { type: 'text/plain;charset=utf-8' }));
            const replay = document.createElement('button');
            replay.type = 'button';
            replay.textContent = 'replay';
            replay.className = 'replay';
            replay.addEventListener('click', () => go(`?replay=${encodeURIComponent(name)}`));
            const going = document.createElement('button');
            going.type = 'button';
            going.textContent = 'continue';
            going.className = 'continue';
            going.addEventListener('click', () => go(`?continue=${encodeURIComponent(name)}`));
            item.append(download, replay, going);
            list.appendChild(item);
        }
    }
    // The voyages in play (by this tab or another), then every journal kept.
    let inPlay = [];
    function journals() {
        return [inPlay.join('\n'),
                ...journalNames().flatMap((name) => [name, journalText(name)])].join('\0') + '\0';
    }
    const go = (search) => location.assign(location.pathname + search);
    voyagesButton.addEventListener('click', async () => {
        const open = panel.hidden;
        panel.hidden = !open;
        voyagesButton.setAttribute('aria-expanded', String(open));
        voyagesButton.blur();
        if (!open || !Module.calledRun) return;
        inPlay = await voyagesInPlay();
        Module._webListVoyages();
    });
    document.getElementById('new-voyage').addEventListener('click', () => {
        sessionStorage.removeItem(playingKey);
        localStorage.removeItem(playingKey);
        go('');
    });

    // A journal file opened: played back, or taken up as a voyage kept in this browser.
    let opened = null;
    opener.addEventListener('change', async () => {
        const file = opener.files[0];
        opened = file ? { name: file.name, text: await file.text() } : null;
        replayButton.disabled = continueButton.disabled = !opened;
    });
    replayButton.addEventListener('click', () => {
        if (!opened) return;
        sessionStorage.setItem(openedKey, opened.text);
        sessionStorage.setItem(openedKey + ':name', opened.name);
        go('?replay');
    });
    continueButton.addEventListener('click', () => {
        if (!opened) return;
        let name = opened.name.replace(/[^A-Za-z0-9._-]/g, '_');
        if (!name.endsWith('.journal')) name += '.journal';
        if (journalText(name) !== null && journalText(name) !== opened.text)
            name = name.replace(/\.journal$/, `-${Date.now()}.journal`);
        if (!store(2, name, opened.text)) {
            statusLine.textContent = 'The browser\'s storage refused the journal.';
            return;
        }
        go(`?continue=${encodeURIComponent(name)}`);
    });

    window.Module = {
        quirdal: {
            paint,
            tone: (frequency, milliseconds) => {
                sound(frequency, milliseconds / 1000, 0.04);
                return sleep(milliseconds);
            },
            sleep,
            bell: () => sound(800, 0.1, 0.04),
            nextKey,
            state,
            status: (text) => { statusLine.textContent = text; },
            store,
            glyphs: (text) => { glyphs = [...text]; },
            run,
            journals,
            voyages,
        },
    };
})();
