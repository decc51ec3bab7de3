// The build-and-price page.  It keeps the dealer's actions (the vehicle and
// the ordered list of selections) and nothing else: every change sends the
// whole list to the server, which replays it on the engine, so every figure
// shown is the server's.
'use strict';

const $ = (id) => document.getElementById(id);

const state = {
  catalogue: null,
  model: null,        // the answer of /v1/model
  vehicle: null,      // {make_file, make, model, style}
  selects: [],        // the dealer's selections, in order
  listOnly: false,
  quote: null,        // the last answer of /v1/quote
  dealFields: {},     // worksheet fields the dealer typed, by name
  deal: null,
};

// Each record status as text and a symbol, never by colour alone.
const STATUS = {
  S: ['✔', 'Selected'],
  s: ['✚', 'Selected with another option'],
  I: ['●', 'Standard'],
  i: ['◆', 'Included'],
  O: ['○', 'Available'],
  o: ['○', 'Available with your selection'],
  E: ['✕', 'Not available'],
  e: ['⊘', 'Excluded'],
  p: ['▣', 'Package only'],
  D: ['✔', 'Destination charge chosen'],
  d: ['○', 'Destination charge'],
};

// Round trips and render times of the last changes, for the benchmark.
window.pricedeskTimings = [];

class ApiError extends Error {
  constructor(status, body) {
    const e = body && body.error;
    super(e ? (e.field ? `${e.field}: ${e.message}` : e.message) : `the server answered ${status}`);
    this.status = status;
    this.body = body;
  }
}

async function api(path, body) {
  const options = body === undefined ? {} : {
    method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body),
  };
  const reply = await fetch(path, options);
  const doc = await reply.json().catch(() => null);
  if (!reply.ok || !doc || doc.error) throw new ApiError(reply.status, doc);
  return doc;
}

function showProblem(element, error) {
  element.textContent = error ? String(error.message || error) : '';
  element.hidden = !error;
}

function option(value, text) {
  const o = document.createElement('option');
  o.value = value;
  o.textContent = text;
  return o;
}

function fillSelect(select, entries, prompt) {
  select.replaceChildren(option('', prompt), ...entries.map(([v, t]) => option(v, t)));
  select.disabled = entries.length === 0;
}

function element(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'dataset') Object.assign(e.dataset, v);
    else if (k in e) e[k] = v;
    else e.setAttribute(k, v);
  }
  e.append(...children.filter((c) => c !== null && c !== undefined));
  return e;
}

// Whole dollars as the summary shows them; a blank where the program leaves one.
function dollars(n) {
  return n === null || n === undefined ? '' : String(n);
}

// The deal's exact figures ("12345.67") with the worksheet's thousands commas.
function cents(text) {
  if (text === null || text === undefined) return '–';
  const [whole, part] = String(text).split('.');
  const sign = whole.startsWith('-') ? '-' : '';
  const digits = sign ? whole.slice(1) : whole;
  return sign + digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',') + (part !== undefined ? '.' + part : '');
}

// ---- the vehicle ----

function currentFile() {
  return state.catalogue.make_files.find((f) => String(f.number) === $('make-file').value);
}

function currentMake() {
  const file = currentFile();
  return file && file.makes.find((m) => m.make === $('make').value);
}

async function loadCatalogue() {
  try {
    state.catalogue = await api('/v1/catalogue');
    fillSelect($('make-file'), state.catalogue.make_files.map((f) => [f.number, f.title]), 'Choose a make file');
    performance.mark('make-files-shown');
  } catch (e) {
    showProblem($('problem'), e);
  }
}

function chooseMakeFile() {
  const file = currentFile();
  fillSelect($('make'), file ? file.makes.map((m) => [m.make, m.make]) : [], 'Choose a make');
  fillSelect($('model'), [], 'Choose a model');
  clearVehicle();
}

function chooseMake() {
  const make = currentMake();
  fillSelect($('model'), make ? make.models.map((m) => [m.model, m.model]) : [], 'Choose a model');
  clearVehicle();
}

function clearVehicle() {
  state.model = null;
  state.vehicle = null;
  state.selects = [];
  state.quote = null;
  $('styles').hidden = true;
  $('info').hidden = true;
  renderQuote();
}

async function chooseModel() {
  clearVehicle();
  if (!$('model').value) return;
  await loadModel();
}

async function loadModel() {
  const request = {make_file: Number($('make-file').value), make: $('make').value, model: $('model').value,
                   list_only: state.listOnly};
  try {
    state.model = await api('/v1/model', request);
    showProblem($('problem'), null);
  } catch (e) {
    showProblem($('problem'), e);
    return;
  }
  renderStyles();
}

function renderStyles() {
  const list = $('style-list');
  const chosen = state.vehicle && state.vehicle.style;
  list.replaceChildren(...state.model.styles.map((s) => {
    const input = element('input', {type: 'radio', name: 'style', value: s.code, checked: s.code === chosen});
    input.addEventListener('change', () => chooseStyle(s.code));
    return element('label', {className: 'style'}, input,
      element('span', {className: 'code'}, s.code),
      element('span', {className: 'desc'}, s.description),
      state.listOnly ? null : element('span', {className: 'num inv', title: 'Invoice'}, 'Invoice ' + dollars(s.invoice)),
      element('span', {className: 'num', title: 'List'}, 'List ' + dollars(s.list)));
  }));
  $('styles').hidden = false;
  const style = state.model.styles.find((s) => s.code === chosen) || state.model.styles[0];
  $('info-text').textContent = style ? style.info : '';
  $('info').hidden = !style;
}

function chooseStyle(code) {
  state.vehicle = {make_file: state.model.make_file, make: state.model.make, model: state.model.model, style: code};
  state.selects = [];
  state.dealFields = {};
  state.deal = null;
  const style = state.model.styles.find((s) => s.code === code);
  $('info-text').textContent = style ? style.info : '';
  return requote();
}

// ---- pricing ----

function quoteRequest(selects, extra = {}) {
  return Object.assign({}, state.vehicle, {select: selects, list_only: state.listOnly}, extra);
}

// Sends the actions and shows the answer; with `asked`, a selection just
// made, whose refusal is answered with its reason and repairs.
async function requote(asked) {
  if (!state.vehicle) return renderQuote();
  const selects = asked ? [...state.selects, asked] : state.selects;
  const started = performance.now();
  let doc;
  try {
    doc = await api('/v1/quote', quoteRequest(selects, asked ? {explain: [asked]} : {}));
  } catch (e) {
    showProblem($('problem'), e);
    return;
  }
  const answered = performance.now();
  showProblem($('problem'), null);
  const refused = asked && doc.notices.some((n) => n.kind === 'refused' && n.code === asked);
  if (!refused) state.selects = selects;
  state.quote = doc;
  renderQuote();
  if (refused) showRefusal(asked, doc);
  const rendered = performance.now();
  requestAnimationFrame(() => {
    window.pricedeskTimings.push({roundTrip: answered - started, render: rendered - answered,
                                  frame: performance.now() - answered});
  });
  if (!$('deal').hidden) await loadDeal();
}

function select(code) { return requote(code); }

function deselect(code) {
  state.selects = state.selects.filter((c) => c !== code);
  return requote();
}

function applyRepair(repair) {
  $('refusal').close();
  state.selects = state.selects.filter((c) => !repair.remove.includes(c)).concat(repair.add);
  return requote();
}

// ---- showing the answer ----

function renderQuote() {
  const doc = state.quote;
  $('no-style').hidden = !!doc;
  $('option-tools').hidden = !doc;
  $('summary-actions').hidden = !doc;
  document.body.classList.toggle('list-only', state.listOnly);
  renderSummary(doc);
  renderOptions(doc);
}

function renderSummary(doc) {
  const s = doc && doc.summary;
  for (const cell of document.querySelectorAll('[data-figure]')) {
    const [row, column] = cell.dataset.figure.split('.');
    cell.textContent = s ? dollars(s[row][column]) : '';
  }
  $('summary-vehicle').textContent = doc ? `${doc.vehicle.heading} · ${doc.vehicle.style.code} ${doc.vehicle.style.description}` : 'No vehicle yet';
  $('approximate').hidden = !(s && s.invoice_approximate) || state.listOnly;
  const total = s ? s.total : null;
  $('total-live').textContent = total ? (state.listOnly ? `Total list ${total.list}` :
    `Total invoice ${total.invoice}, list ${total.list}`) : '';
}

function statusCell(stat) {
  const [symbol, text] = STATUS[stat] || ['?', `Status ${stat}`];
  return element('span', {className: `status st-${stat === stat.toUpperCase() ? 'u' : 'l'}${stat}`},
    element('span', {className: 'symbol', 'aria-hidden': 'true'}, symbol), ' ', text);
}

function optionRow(rec) {
  const chosen = state.selects.includes(rec.code);
  const name = `${rec.code} ${rec.description}`;
  const button = element('button', {type: 'button', className: chosen ? 'deselect' : 'select',
                                    'aria-label': `${chosen ? 'Deselect' : 'Select'} ${name}`},
                         chosen ? 'Deselect' : 'Select');
  button.addEventListener('click', () => (chosen ? deselect(rec.code) : select(rec.code)));
  const search = `${rec.code} ${rec.description}`.toLowerCase();
  return element('li', {className: 'option', dataset: {code: rec.code, search, status: rec.status}},
    element('span', {className: 'code'}, rec.code),
    element('span', {className: 'desc'}, rec.description),
    statusCell(rec.status),
    state.listOnly ? null : element('span', {className: 'num inv', dataset: {price: 'invoice'}}, dollars(rec.invoice)),
    element('span', {className: 'num', dataset: {price: 'list'}}, dollars(rec.list)),
    button);
}

// The records under the catalogue's own captions; notes stay in place,
// hidden records are never shown.
function renderOptions(doc) {
  const groups = [];
  let group = null;
  for (const rec of doc ? doc.records : []) {
    if (rec.status === 'P') continue;
    if (rec.status === 'C' || !group) {
      group = {title: rec.status === 'C' ? rec.description : 'Options', items: []};
      groups.push(group);
      if (rec.status === 'C') continue;
    }
    group.items.push(rec.status === 'c' ? element('li', {className: 'note'}, rec.description) : optionRow(rec));
  }
  $('option-groups').replaceChildren(...groups.filter((g) => g.items.length).map((g, i) => {
    const id = `group-${i}`;
    return element('section', {className: 'group', 'aria-labelledby': id},
      element('h3', {id}, g.title),
      element('ul', {className: 'option-list'}, ...g.items));
  }));
  filterOptions();
}

function filterOptions() {
  const words = $('search').value.toLowerCase().split(/\s+/).filter(Boolean);
  let shown = 0;
  for (const group of document.querySelectorAll('#option-groups .group')) {
    let any = false;
    for (const row of group.querySelectorAll('li')) {
      const text = row.dataset.search || row.textContent.toLowerCase();
      const match = words.every((w) => text.includes(w));
      row.hidden = !match;
      if (match && row.classList.contains('option')) ++shown;
      any = any || match;
    }
    group.hidden = !any;
  }
  $('search-count').textContent = words.length ? `${shown} option${shown === 1 ? '' : 's'} found` : '';
}

// ---- the refusal and its repairs ----

function showRefusal(code, doc) {
  const notice = doc.notices.find((n) => n.kind === 'refused' && n.code === code);
  const asked = (doc.explain || []).find((e) => e.code === code) || {};
  $('refusal-title').textContent = `${code} was not selected`;
  $('refusal-reason').textContent = notice ? notice.reason : '';
  $('refusal-why').textContent = asked.reason ? `Why: ${asked.reason.text}` : '';
  const repairs = asked.repairs || [];
  $('repairs-title').hidden = repairs.length === 0;
  $('repairs').replaceChildren(...repairs.map((r) => {
    const figures = state.listOnly ? `list ${r.list_total} (${signed(r.list_change)})` :
      `invoice ${r.invoice_total} (${signed(r.invoice_change)}), list ${r.list_total} (${signed(r.list_change)})`;
    const button = element('button', {type: 'button', className: 'repair'}, `${r.text}`);
    button.addEventListener('click', () => applyRepair(r));
    return element('li', {}, button, element('span', {className: 'hint'}, ` then ${figures}`));
  }));
  const others = (asked.other_styles || []).filter((s) => s !== state.vehicle.style);
  $('other-styles').textContent = repairs.length === 0 && others.length ?
    `Styles that offer it: ${others.join(', ')}` : (repairs.length === 0 ? 'No change to this build gets it.' : '');
  $('refusal').showModal();
  ($('repairs').querySelector('button') || $('refusal-close')).focus();
}

function signed(n) { return n > 0 ? `+${n}` : String(n); }

// ---- printouts ----

async function showPrintout(form) {
  try {
    const doc = await api('/v1/quote', quoteRequest(state.selects, {format: 'text', form}));
    showPrintoutText(`Printout, form ${form}`, doc.text, 'builder');
  } catch (e) {
    showProblem($('problem'), e);
  }
}

// The printout view with a text, and the view its Back button returns to.
let printoutReturn = 'builder';
function showPrintoutText(title, text, back) {
  $('printout-title').textContent = title;
  $('printout-text').textContent = text;
  printoutReturn = back;
  $('printout-close').textContent = back === 'builder' ? 'Back to the build' : 'Back to the saved quotes';
  showView('printout');
}

// One of the views: the build itself, the printout, the worksheet or the saved quotes.
const VIEWS = ['builder', 'printout', 'deal', 'quotes'];
function showView(name) {
  for (const view of VIEWS) $(view).hidden = name !== view;
  document.body.dataset.view = name;
  if (name !== 'builder') $(name).focus();
}

// A saved build opened again: the vehicle chosen as the lists choose it,
// then its selections and the worksheet's typed fields, priced afresh.
async function openBuild(request, dealFields) {
  $('make-file').value = String(request.make_file);
  chooseMakeFile();
  $('make').value = request.make;
  chooseMake();
  $('model').value = request.model;
  await loadModel();
  if (!state.model) return false;
  state.vehicle = {make_file: state.model.make_file, make: state.model.make, model: state.model.model,
                   style: request.style};
  renderStyles();
  state.selects = [...request.select];
  state.dealFields = Object.assign({}, dealFields || {});
  state.deal = null;
  showView('builder');
  await requote();
  return true;
}

// ---- the deal worksheet ----

async function openDeal() {
  showView('deal');
  await loadDeal();
}

async function loadDeal() {
  try {
    state.deal = await api('/v1/deal', {vehicle: quoteRequest(state.selects), fields: state.dealFields,
                                         schedule: $('deal-schedule').checked});
    showProblem($('deal-problem'), null);
  } catch (e) {
    showProblem($('deal-problem'), e);
    return;
  }
  renderDeal();
}

function renderDealFields() {
  const form = $('deal-fields');
  if (form.elements.length) {
    // The worksheet's own form of every figure, except where the dealer is typing.
    for (const input of form.elements) if (input !== document.activeElement) input.value = state.deal.deal.inputs[input.name];
    return;
  }
  form.append(...state.deal.labels.filter((f) => f.name !== 'list-total').map((f) => {
    const id = `deal-${f.name}`;
    const input = element('input', {id, name: f.name, value: state.deal.deal.inputs[f.name], autocomplete: 'off',
                                    inputMode: 'decimal'});
    input.addEventListener('change', () => {
      state.dealFields[f.name] = input.value;
      loadDeal();
    });
    return element('div', {className: 'field'}, element('label', {htmlFor: id}, f.label.trim()), input);
  }));
}

const SALE = [['taxable_amount', 'Taxable amount'], ['sales_tax', 'Sales tax'], ['net_trade_in', 'Net trade-in'],
  ['amount_financed', 'Amount financed'], ['cash_due', 'Cash due'], ['due_back_to_buyer', 'Due back to the buyer']];
const LOAN = [['monthly_payment', 'Monthly payment'], ['number_of_payments', 'Number of payments'],
  ['final_payment', 'Final payment'], ['total_of_payments', 'Total of payments'],
  ['finance_charge', 'Finance charge'], ['apr_from_schedule', 'APR from the schedule']];
const LEASE = [['amount_due_at_signing', 'Amount due at signing'], ['cash_at_signing', 'Cash at signing'],
  ['monthly_payment', 'Monthly payment'], ['number_of_payments', 'Number of payments'],
  ['total_of_payments', 'Total of payments'], ['gross_capitalised_cost', 'Gross capitalised cost'],
  ['negative_equity', 'Negative equity'], ['upfront_tax', 'Upfront tax'],
  ['capitalised_cost_reduction', 'Capitalised cost reduction'],
  ['adjusted_capitalised_cost', 'Adjusted capitalised cost'], ['residual_value', 'Residual value'],
  ['residual_percent', 'Residual percent'], ['depreciation', 'Depreciation'],
  ['depreciation_monthly', 'Depreciation a month'], ['rent_charge', 'Rent charge'],
  ['rent_charge_monthly', 'Rent charge a month'], ['total_of_base_payments', 'Total of base payments'],
  ['base_monthly_payment', 'Base monthly payment'], ['monthly_tax', 'Monthly tax'],
  ['money_factor', 'Money factor'], ['lease_apr', 'Lease APR']];

function figureList(part, name, rows) {
  const list = element('dl', {className: 'figures'});
  for (const [key, label] of rows) {
    const value = part[key];
    const shown = typeof value === 'string' && /^-?\d+\.\d\d$/.test(value) ? cents(value) :
      (value === null ? '–' : String(value));
    list.append(element('dt', {}, label), element('dd', {className: 'num', dataset: {deal: `${name}.${key}`}}, shown));
  }
  return list;
}

function gridTable(grid) {
  const terms = Object.keys(grid[0] || {}).filter((k) => k !== 'cash_down');
  return element('table', {className: 'grid'},
    element('caption', {}, 'Monthly payment by cash down and term'),
    element('thead', {}, element('tr', {}, element('th', {scope: 'col'}, 'Cash down'),
      ...terms.map((t) => element('th', {scope: 'col', className: 'num'}, `${t} months`)))),
    element('tbody', {}, ...grid.map((row, i) => element('tr', {},
      element('th', {scope: 'row', className: 'num'}, cents(row.cash_down)),
      ...terms.map((t) => element('td', {className: 'num', dataset: {deal: `grid.${i}.${t}`}}, cents(row[t])))))));
}

function renderDeal() {
  const d = state.deal.deal;
  renderDealFields();
  const lease = d.lease.problem ? element('p', {className: 'problem'}, d.lease.problem) : null;
  $('deal-figures').replaceChildren(
    element('section', {'aria-labelledby': 'deal-sale'}, element('h3', {id: 'deal-sale'}, 'Sale'),
      figureList(d.sale, 'sale', SALE), ...d.sale.notes.map((n) => element('p', {className: 'hint'}, n))),
    element('section', {'aria-labelledby': 'deal-loan'}, element('h3', {id: 'deal-loan'}, 'Loan'),
      figureList(d.loan, 'loan', LOAN)),
    element('section', {'aria-labelledby': 'deal-grid', className: 'wide'}, element('h3', {id: 'deal-grid'}, 'Payments'),
      element('div', {className: 'scroll', tabIndex: 0, role: 'region', 'aria-label': 'Payments by cash down and term'},
        gridTable(d.grid))),
    element('section', {'aria-labelledby': 'deal-lease'}, element('h3', {id: 'deal-lease'}, 'Lease'), lease,
      figureList(d.lease, 'lease', LEASE)));
  $('deal-schedule-table').replaceChildren(d.schedule ? element('table', {className: 'schedule'},
    element('caption', {}, 'Amortisation schedule'),
    element('thead', {}, element('tr', {}, ...['Month', 'Payment', 'Interest', 'Principal', 'Balance']
      .map((h) => element('th', {scope: 'col', className: 'num'}, h)))),
    element('tbody', {}, ...d.schedule.map((r) => element('tr', {},
      element('td', {className: 'num'}, String(r.month)),
      ...['payment', 'interest', 'principal', 'balance'].map((k) =>
        element('td', {className: 'num', dataset: {deal: `schedule.${r.month}.${k}`}}, cents(r[k]))))))) : '');
}

// ---- wiring ----

function start() {
  $('make-file').addEventListener('change', chooseMakeFile);
  $('make').addEventListener('change', chooseMake);
  $('model').addEventListener('change', chooseModel);
  $('search').addEventListener('input', filterOptions);
  $('list-only').addEventListener('change', async () => {
    state.listOnly = $('list-only').checked;
    if (state.model) await loadModel();
    await requote();
  });
  for (const b of document.querySelectorAll('[data-form]')) b.addEventListener('click', () => showPrintout(Number(b.dataset.form)));
  $('open-deal').addEventListener('click', openDeal);
  $('deal-close').addEventListener('click', () => showView('builder'));
  $('printout-close').addEventListener('click', () => showView(printoutReturn));
  $('deal-print').addEventListener('click', () => window.print());
  $('printout-print').addEventListener('click', () => window.print());
  $('deal-schedule').addEventListener('change', loadDeal);
  $('refusal-close').addEventListener('click', () => $('refusal').close());
  document.body.dataset.view = 'builder';
  loadCatalogue();
}

start();
