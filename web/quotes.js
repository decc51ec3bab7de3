// Saved quotes in the browser: the list, saving the build for a customer,
// reopening (with what changed since it was saved), repricing, deleting and
// printing a quote.  The same store and rules as the terminal's saved-quote
// screens.  Every answer needs a signed-in session: the requests go through
// window.pricedeskSession (session.js), which carries the CSRF token on a
// change and asks to sign in when the session has ended.
'use strict';

const quotes = {
  rows: [],        // the quotes listed, newest first
  next: null,      // the cursor of the next page, null at the end
  opened: null,    // the quote the build was opened from or saved as: {id, version, customer, note, vehicle, deal}
  deleting: null,  // the quote the confirmation asks about
  filterTimer: 0,
};

function needSignIn() {
  announce('Sign in to see the saved quotes.');
  quotes.rows = [];
  quotes.next = null;
  renderQuotes();
  $('quotes-signin').hidden = false;
  $('quotes-body').hidden = true;
}

async function quotesApi(method, path, body) {
  const headers = {Accept: 'application/json'};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  let reply;
  try {
    reply = await window.pricedeskSession.fetch(path, {method, headers,
      body: body === undefined ? undefined : JSON.stringify(body)});
  } catch (e) {
    throw new ApiError(401, null);  // the sign-in was cancelled
  }
  const doc = await reply.json().catch(() => null);
  if (!reply.ok || !doc || doc.error) throw new ApiError(reply.status, doc);
  return doc;
}

// What went wrong, where the view shows it; a missing session asks for a sign-in.
function quotesFailed(where, error) {
  if (error.status === 401) {
    needSignIn();
    showProblem(where, where === $('quotes-problem') ? null : new Error('Sign in to keep quotes.'));
    return;
  }
  showProblem(where, error);
}

// The live regions: the list's, and the build's for what happened to the build on the page.
// A request made from the list: its answer, or null with the problem shown there.
async function askFromList(method, path, body) {
  try {
    return await quotesApi(method, path, body);
  } catch (e) {
    quotesFailed($('quotes-problem'), e);
    return null;
  }
}

function announce(text) { $('quotes-status').textContent = text; }
function announceOnBuild(text) { $('save-status').textContent = text; }

function whoOf(q) { return q.last_unsaved_build ? '(last unsaved build)' : q.customer; }
function shownTime(iso) { return iso.replace('T', ' ').replace('Z', ' UTC'); }
function sameVehicle(a, b) {
  return a && b && a.make_file === b.make_file && a.make === b.make && a.model === b.model && a.style === b.style;
}

// ---- the list ----

async function openQuotes() {
  showView('quotes');
  try {
    await window.pricedeskSession.require();
  } catch (e) {
    needSignIn();
    return;
  }
  await loadQuotes(false);
}

async function loadQuotes(more) {
  const params = new URLSearchParams();
  const filter = $('quotes-filter').value.trim();
  if (filter) params.set('filter', filter);
  if (more && quotes.next) params.set('after', quotes.next);
  const query = params.toString();
  let doc;
  $('quotes').dataset.loading = 'yes';
  try {
    doc = await quotesApi('GET', '/v1/quotes' + (query ? '?' + query : ''));
  } catch (e) {
    quotesFailed($('quotes-problem'), e);
    return;
  } finally {
    delete $('quotes').dataset.loading;
  }
  $('quotes-signin').hidden = true;
  $('quotes-body').hidden = false;
  showProblem($('quotes-problem'), null);
  quotes.rows = more ? quotes.rows.concat(doc.quotes) : doc.quotes;
  quotes.next = doc.next;
  renderQuotes();
  const n = quotes.rows.length;
  announce(n === 0 ? (filter ? 'No saved quote matches the filter.' : 'No saved quotes.') :
    `${n} saved quote${n === 1 ? '' : 's'}${doc.next ? ' shown, more to come' : ''}`);
}

function quoteRow(q) {
  const who = whoOf(q);
  const action = (label, run, extra = {}) => {
    const b = element('button', Object.assign({type: 'button', 'aria-label': `${label} the quote for ${who}`}, extra), label);
    b.addEventListener('click', () => run(q, b));
    return b;
  };
  return element('tr', {dataset: {quote: String(q.id)}},
    element('td', {dataset: {label: 'Changed'}}, shownTime(q.changed)),
    element('td', {dataset: {label: 'Customer'}}, who),
    element('td', {dataset: {label: 'Note'}}, q.note),
    element('td', {dataset: {label: 'Vehicle'}}, q.vehicle),
    element('td', {className: 'num inv', dataset: {label: 'Invoice', quoteFigure: 'total.invoice'}},
      dollars(q.total.invoice)),
    element('td', {className: 'num', dataset: {label: 'List', quoteFigure: 'total.list'}}, dollars(q.total.list)),
    element('td', {}, element('div', {className: 'row-actions'},
      action('Open', reopenQuote), action('Reprice', repriceQuote, {disabled: q.last_unsaved_build}),
      action('Print', printQuote), action('Delete', askDelete, {className: 'deselect'}))));
}

function renderQuotes() {
  $('quotes-rows').replaceChildren(...quotes.rows.map(quoteRow));
  $('quotes-more').hidden = !quotes.next;
}

// Up and Down move between the rows, staying on the same action.
function moveInList(event) {
  if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
  const cell = event.target.closest('td');
  const row = cell && cell.parentElement;
  if (!row || event.target.tagName !== 'BUTTON') return;
  const index = [...cell.querySelectorAll('button')].indexOf(event.target);
  const next = event.key === 'ArrowDown' ? row.nextElementSibling : row.previousElementSibling;
  const target = next && next.querySelectorAll('.row-actions button')[index];
  if (!target) return;
  event.preventDefault();
  target.focus();
}

// ---- one quote ----

function showDifferences(lines, inexact) {
  const items = lines.map((l) => element('li', {}, l));
  if (inexact) {
    items.push(element('li', {}, 'Steps taken at the terminal that the page has no control for (a deselect, a ' +
      'typed price, a status set by hand) are shown as the selections they came to.'));
  }
  if (!items.length) return;
  $('differences-list').replaceChildren(...items);
  $('differences').showModal();
  $('differences-close').focus();
}

async function reopenQuote(q) {
  const doc = await askFromList('GET', `/v1/quotes/${q.id}`);
  if (!doc) return;
  if (!doc.priced) {
    showDifferences(doc.differences, false);
    return;
  }
  const saved = doc.quote;
  const opened = await openBuild(doc.request, doc.deal_fields);
  if (!opened) return;
  quotes.opened = saved.last_unsaved_build ? null : {id: saved.id, version: saved.version, customer: saved.customer,
    note: saved.note, vehicle: Object.assign({}, state.vehicle), deal: saved.deal !== null};
  announceOnBuild(`Opened the quote for ${whoOf(saved)}`);
  showDifferences(doc.differences, !doc.exact);
}

async function repriceQuote(q, button) {
  const doc = await askFromList('POST', `/v1/quotes/${q.id}/reprice`, {version: q.version});
  if (!doc) return;
  const n = doc.differences.length;
  await loadQuotes(false);
  announce(`Repriced the quote for ${whoOf(q)}: ` + (n ? `${n} difference${n === 1 ? '' : 's'}` : 'nothing changed'));
  if (n) showDifferences(doc.differences, false);
  else refocus(q, button);
}

// The same action of the quote's row once the list is drawn again.
function refocus(q, button) {
  const row = $('quotes-rows').querySelector(`tr[data-quote="${q.id}"]`);
  const same = row && [...row.querySelectorAll('button')].find((b) => b.textContent === button.textContent);
  (same || $('quotes-filter')).focus();
}

async function printQuote(q) {
  const doc = await askFromList('GET', `/v1/quotes/${q.id}`);
  if (!doc) return;
  showPrintoutText(`Printout as saved for ${whoOf(q)}, form 1`, doc.quote.printout, 'quotes');
}

function askDelete(q) {
  quotes.deleting = q;
  $('delete-question').textContent = `Delete the quote for ${whoOf(q)}, ${q.vehicle}?`;
  $('delete-dialog').showModal();
  $('delete-cancel').focus();
}

async function confirmDelete() {
  const q = quotes.deleting;
  $('delete-dialog').close();
  quotes.deleting = null;
  if (!q || !(await askFromList('DELETE', `/v1/quotes/${q.id}`))) return;
  if (quotes.opened && quotes.opened.id === q.id) quotes.opened = null;
  await loadQuotes(false);
  announce(`Deleted the quote for ${whoOf(q)}`);
  $('quotes-filter').focus();
}

// ---- saving the build ----

// The quote the build on the page would replace: the one it was opened
// from or last saved as, while the vehicle is still that one.
function replaceable() {
  return quotes.opened && sameVehicle(quotes.opened.vehicle, state.vehicle) ? quotes.opened : null;
}

function openSaveDialog() {
  if (!state.vehicle) return;
  const opened = replaceable();
  $('save-customer').value = opened ? opened.customer : '';
  $('save-note').value = opened ? opened.note : '';
  $('save-replace-label').hidden = !opened;
  $('save-replace').checked = !!opened;
  $('save-replace-text').textContent = opened ? `Replace the saved quote for ${opened.customer}` : '';
  showProblem($('save-problem'), null);
  $('save-dialog').showModal();
  $('save-customer').focus();
}

async function saveQuote(event) {
  event.preventDefault();
  const opened = replaceable();
  const body = {vehicle: quoteRequest(state.selects), customer: $('save-customer').value, note: $('save-note').value};
  // The worksheet goes with the quote once it was used for this build, as the terminal keeps it.
  if (state.deal || (opened && opened.deal)) body.deal = {fields: state.dealFields};
  if (opened && $('save-replace').checked) body.replaces = {id: opened.id, version: opened.version};
  let doc;
  try {
    doc = await quotesApi('POST', '/v1/quotes', body);
  } catch (e) {
    quotesFailed($('save-problem'), e);
    return;
  }
  $('save-dialog').close();
  const saved = doc.quote;
  quotes.opened = {id: saved.id, version: saved.version, customer: saved.customer, note: saved.note,
                   vehicle: Object.assign({}, state.vehicle), deal: !!body.deal};
  announceOnBuild(`Quote saved for ${saved.customer}`);
  $('save-quote').focus();
}

// ---- wiring ----

function startQuotes() {
  $('open-quotes').addEventListener('click', openQuotes);
  $('quotes-close').addEventListener('click', () => showView('builder'));
  $('quotes-more').addEventListener('click', () => loadQuotes(true));
  $('quotes-filter').addEventListener('input', () => {
    clearTimeout(quotes.filterTimer);
    quotes.filterTimer = setTimeout(() => loadQuotes(false), 200);
  });
  $('quotes-rows').addEventListener('keydown', moveInList);
  $('save-quote').addEventListener('click', openSaveDialog);
  $('save-form').addEventListener('submit', saveQuote);
  $('save-cancel').addEventListener('click', () => $('save-dialog').close());
  $('delete-confirm').addEventListener('click', confirmDelete);
  $('delete-cancel').addEventListener('click', () => $('delete-dialog').close());
  $('differences-close').addEventListener('click', () => $('differences').close());
  // A sign-in or sign-out elsewhere on the page: the list shown follows it.
  window.pricedeskSession.onChange((session) => {
    if (!session) {
      quotes.opened = null;
      needSignIn();
    } else if (!$('quotes').hidden) {
      loadQuotes(false);
    }
  });
}

startQuotes();
