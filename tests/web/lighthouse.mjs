// Lighthouse's scores for the page, as a phone (its default: slow 4G, a processor four times
// slower, simulated) and as a desktop, each the median of a few runs in Debian's Chromium,
// headless. Shared by tests/web/run.mjs and bench/web.mjs.
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import { launch } from 'chrome-launcher';

export const Categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const Metrics = { 'total-blocking-time': 'TBT', 'largest-contentful-paint': 'LCP', 'first-contentful-paint': 'FCP', 'speed-index': 'SI' };

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

// { phone: { performance, ..., TBT, LCP, FCP, SI }, desktop: {...} }: scores 0 to 100, times in
// ms, each the median over runs; each run's scores in runs.
export async function lighthouseScores(url, runs = 3) {
  const chrome = await launch({
    chromePath: process.env.QUORVIN_CHROMIUM ?? '/usr/bin/chromium',
    chromeFlags: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  const result = { runs: { phone: [], desktop: [] } };
  try {
    for (const [form, config] of [['phone', undefined], ['desktop', desktopConfig]]) {
      const each = result.runs[form];
      for (let run = 0; run < runs; ++run) {
        const { lhr } = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error' }, config);
        const scores = Object.fromEntries(Categories.map((c) => [c, Math.round(lhr.categories[c].score * 100)]));
        for (const [audit, name] of Object.entries(Metrics)) scores[name] = Math.round(lhr.audits[audit].numericValue);
        each.push(scores);
      }
      result[form] = Object.fromEntries(Object.keys(each[0]).map((k) => [k, median(each.map((s) => s[k]))]));
    }
  } finally {
    await chrome.kill();
  }
  return result;
}
