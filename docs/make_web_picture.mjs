// Makes docs/web-page.png, the README's picture of the web page: the game installed by setup in
// headless Chromium, four moves on the board, the whole page at 1280x800.
//
//   NODE_PATH=tests/web/node_modules node docs/make_web_picture.mjs SITE_FOLDER
import { join } from 'node:path';

process.env.DORVALEN_WEB_SITE = process.argv[2];
const { openBrowser, openPage, playScript, press, waitForRun } = await import('../tests/web/browser.mjs');
const { readKeyScript } = await import('../tests/web/key_script.mjs');
const root = new URL('..', import.meta.url).pathname;

const session = await openBrowser();
try {
    const page = await openPage(session);
    await page.setViewport({ width: 1280, height: 800 });
    await press(page, { key: ' ', code: 'Space' });
    await waitForRun(page, 'setup');
    await playScript(page, readKeyScript(join(root, 'docs/screens/setup-install.keys')), () => {});
    // Setup that installs hands over to the game at once.
    await waitForRun(page, 'game');
    const moves = [500, '7', 1000, '4', 300, '8', 300, '5', 500];
    for (const move of moves) {
        if (typeof move === 'number') {
            const at = await page.evaluate(() => window.dorvalen.current.host.now());
            await page.evaluate((t) => window.dorvalen.current.host.advanceTo(t), at + move);
        } else {
            await press(page, { key: move, code: `Numpad${move}` });
        }
    }
    await page.evaluate(() => window.dorvalen.recordsSize());
    await page.screenshot({ path: join(root, 'docs/web-page.png') });
} finally {
    await session.close();
}
