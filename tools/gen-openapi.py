#!/usr/bin/env python3
"""Writes web/v1/openapi.json, the OpenAPI 3.1 description of the server,
which serves it at /v1/openapi.json.  The reasons and repairs are the
explain command's own JSON Schema, taken whole from tools/explain.schema.json.

usage: gen-openapi.py [REPO]   (writes REPO/web/v1/openapi.json)"""
import json
import os
import sys

REPO = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")


def ref(name):
    return {"$ref": f"#/components/schemas/{name}"}


def obj(properties, required=(), additional=False, description=None):
    schema = {"type": "object", "properties": properties, "required": list(required),
              "additionalProperties": additional}
    if description:
        schema["description"] = description
    return schema


TEXT = {"type": "string"}
CODE_LIST = {"type": "array", "items": TEXT, "maxItems": 6000}
DOLLARS = {"type": ["integer", "null"], "description": "Whole dollars; null where the printout leaves the figure blank."}
CENTS = {"type": "string", "pattern": r"^-?\d+\.\d\d$", "description": "Exact, two decimals, no thousands commas."}
STATUS_LETTER = {"type": "string", "minLength": 1, "maxLength": 1}


def quote_request(required=("make_file", "make", "model", "style")):
    return obj({
        "make_file": {"oneOf": [{"type": "integer", "minimum": 1}, {"type": "string"}],
                      "description": "The configuration's entry, from 1, or its title."},
        "make": TEXT, "model": TEXT,
        "style": {"type": "string", "description": "The style's code."},
        "select": dict(CODE_LIST, description="Codes in the order the dealer selected them (Ins)."),
        "form": {"type": "integer", "enum": [1, 2, 3]},
        "show_all": {"type": "boolean"},
        "list_only": {"type": "boolean", "description": "List prices only: no invoice figure anywhere."},
        "format": {"type": "string", "enum": ["json", "text"]},
        "explain": dict(CODE_LIST, description="Codes to answer with their reasons and repairs."),
        "reasons": {"type": "boolean", "description": "Each record with its reason."},
    }, required)


def rebase_refs(schema, at):
    """The schema's own references ("#/$defs/...") as references within this document."""
    if isinstance(schema, dict):
        return {k: (at + v[1:] if k == "$ref" and v.startswith("#/") else rebase_refs(v, at)) for k, v in schema.items()}
    if isinstance(schema, list):
        return [rebase_refs(v, at) for v in schema]
    return schema


def money_pair():
    return obj({"invoice": DOLLARS, "list": DOLLARS}, ["invoice", "list"])


def schemas():
    with open(os.path.join(REPO, "tools", "explain.schema.json")) as f:
        explain = json.load(f)
    explain.pop("$schema", None)
    explain.pop("$id", None)
    explain = rebase_refs(explain, "#/components/schemas/Explain")
    s = {}
    s["QuoteRequest"] = quote_request()
    s["Notice"] = obj({
        "kind": {"type": "string", "enum": ["refused", "dropped"]},
        "code": TEXT, "reason": TEXT, "status": {"oneOf": [STATUS_LETTER, {"type": "null"}]},
        "requires": obj({"code": TEXT, "class": STATUS_LETTER}),
        "by": TEXT}, ["kind", "code", "reason", "status"])
    s["Vehicle"] = obj({
        "year": {"type": "integer"},
        "make_file": obj({"number": {"type": "integer"}, "title": TEXT, "file": TEXT}, ["number", "title", "file"]),
        "make": TEXT, "model": TEXT, "list_name": TEXT, "heading": TEXT,
        "style": obj({"code": TEXT, "stored_code": TEXT, "description": TEXT}, ["code", "stored_code", "description"]),
    }, ["year", "make_file", "make", "model", "list_name", "heading", "style"])
    s["Record"] = obj({
        "number": {"type": "integer"}, "code": TEXT, "stored_code": TEXT, "description": TEXT,
        "status": STATUS_LETTER, "rel": {"type": ["integer", "null"]},
        "invoice": DOLLARS, "list": DOLLARS, "approximate": {"type": "boolean"},
        "section": {"type": "string"},
        "reason": {"$ref": "#/components/schemas/Explain/properties/reason"},
    }, ["number", "code", "stored_code", "description", "status", "rel", "invoice", "list", "approximate",
        "section"])
    s["Summary"] = obj({"style": money_pair(), "shipping": money_pair(), "options": money_pair(),
                        "total": money_pair(), "invoice_approximate": {"type": "boolean"}},
                       ["style", "shipping", "options", "total", "invoice_approximate"])
    s["ErrorDetail"] = obj({"field": {"type": ["string", "null"]}, "message": TEXT}, ["field", "message"])
    s["QuoteAnswer"] = obj({
        "request": {"oneOf": [quote_request(required=()), {"type": "null"}]},
        "status": {"type": "integer", "enum": [0, 1, 2], "description": "The exit status quote gives."},
        "notices": {"type": "array", "items": ref("Notice")},
        "vehicle": ref("Vehicle"),
        "records": {"type": "array", "items": ref("Record")},
        "summary": ref("Summary"),
        "explain": {"type": "array", "items": {"oneOf": [
            ref("Explain"), obj({"code": TEXT, "error": TEXT}, ["code", "error"])]}},
        "text": {"type": "string", "description": "The printout, with format \"text\"."},
        "error": ref("ErrorDetail"),
    }, ["request", "status", "notices"], description="The batch's answer to one request.")
    s["Error"] = obj({"request": {"type": ["object", "null"]}, "status": {"type": "integer"},
                      "notices": {"type": "array", "items": ref("Notice")}, "error": ref("ErrorDetail")},
                     ["error"], additional=False,
                     description="An error: the field it names (null for the request as a whole) and why.")
    s["Problem"] = obj({
        "type": {"type": "string"}, "title": TEXT, "status": {"type": "integer"}, "detail": TEXT,
        "field": {"type": ["string", "null"], "description": "The request field the problem concerns."},
    }, ["type", "title", "status", "detail", "field"],
        description="RFC 9457 problem details, given for an Accept field naming application/problem+json.")
    s["Catalogue"] = obj({"make_files": {"type": "array", "items": obj({
        "number": {"type": "integer"}, "title": TEXT,
        "makes": {"type": "array", "items": obj({"make": TEXT, "models": {"type": "array", "items": obj({
            "model": TEXT, "styles": {"type": "array", "items": TEXT}}, ["model", "styles"])}},
            ["make", "models"])}}, ["number", "title", "makes"])}}, ["make_files"])
    s["LoginRequest"] = obj({"name": TEXT, "password": dict(TEXT, format="password")}, ["name", "password"])
    s["SignedIn"] = obj({"user": TEXT, "csrf": dict(TEXT, pattern="^[0-9a-f]{64}$",
                                                    description="Send it as X-CSRF-Token with every change.")},
                        ["user", "csrf"])
    s["SignedOut"] = obj({"signed_out": {"const": True}}, ["signed_out"])
    s["Health"] = obj({"status": {"const": "ok"}, "models_read": {"type": "integer"}}, ["status", "models_read"])
    s["ModelRequest"] = obj({k: v for k, v in quote_request()["properties"].items()
                             if k in ("make_file", "make", "model", "list_only")},
                            ["make_file", "make", "model"])
    s["ModelAnswer"] = obj({
        "make_file": {"type": "integer"}, "make": TEXT, "model": TEXT, "list_only": {"type": "boolean"},
        "styles": {"type": "array", "items": obj({
            "code": TEXT, "description": TEXT, "invoice": DOLLARS, "list": DOLLARS,
            "info": {"type": "string", "description": "The model's information text, as F2 shows it."}},
            ["code", "description", "invoice", "list", "info"])}},
        ["make_file", "make", "model", "list_only", "styles"])
    s["DealRequest"] = obj({
        "vehicle": ref("QuoteRequest"),
        "fields": {"type": "object", "additionalProperties": TEXT,
                   "description": "Worksheet fields by the deal command's option names (price, apr, term, ...), "
                                  "values as typed. The price starts at the vehicle's list total."},
        "schedule": {"type": "boolean"}}, ["vehicle"])
    money_or_null = {"oneOf": [CENTS, {"type": "null"}]}
    figures = lambda names, extra=None: obj(  # noqa: E731
        dict({n: money_or_null for n in names}, **(extra or {})), list(names) + list((extra or {}).keys()))
    s["Deal"] = obj({
        "inputs": {"type": "object", "additionalProperties": TEXT},
        "sale": figures(["taxable_amount", "sales_tax", "net_trade_in", "amount_financed", "cash_due",
                         "due_back_to_buyer"],
                        {"negative_equity": {"type": "boolean"}, "notes": {"type": "array", "items": TEXT}}),
        "loan": figures(["monthly_payment", "final_payment", "total_of_payments", "finance_charge"],
                        {"number_of_payments": {"type": "integer"}, "apr_from_schedule": TEXT,
                         "apr_agrees": {"type": "boolean"}}),
        "grid": {"type": "array", "items": {"type": "object", "required": ["cash_down"],
                                            "additionalProperties": money_or_null}},
        "lease": {"type": "object", "required": ["problem", "monthly_payment"],
                  "properties": {"problem": {"type": ["string", "null"]},
                                 "number_of_payments": {"type": "integer"}},
                  "additionalProperties": {"type": ["string", "null", "integer"]}},
        "schedule": {"type": "array", "items": obj({"month": {"type": "integer"}, "payment": CENTS,
                                                    "interest": CENTS, "principal": CENTS, "balance": CENTS},
                                                   ["month", "payment", "interest", "principal", "balance"])},
    }, ["inputs", "sale", "loan", "grid", "lease"], description="The document of deal --json.")
    s["DealAnswer"] = obj({"deal": ref("Deal"), "labels": {"type": "array", "items": obj(
        {"name": TEXT, "label": TEXT}, ["name", "label"])}}, ["deal", "labels"])
    s["Explain"] = explain
    return s


def errors(*codes):
    described = {400: "The request cannot be read; the error names the field.",
                 404: "No such make file, make, model or style; the error names the field.",
                 405: "A method the path does not take.", 413: "A body over the limit.",
                 500: "Data that cannot be read.",
                 401: "No valid session: not signed in, signed out, expired, or a cookie not ours.",
                 403: "A change without the session's X-CSRF-Token, or a change or sign-in from another "
                      "site's Origin.",
                 429: "Too many failed sign-ins of this name or from this address; Retry-After says when "
                      "to try again.",
                 503: "The quote store cannot be opened."}
    return {str(c): {"description": described[c], "content": {
        "application/json": {"schema": ref("Error")},
        "application/problem+json": {"schema": ref("Problem")}}} for c in codes}


def json_body(name):
    return {"required": True, "content": {"application/json": {"schema": ref(name)}}}


def answer(name, description):
    return {"description": description, "content": {"application/json": {"schema": ref(name)}}}


def post(summary, request, response, description):
    return {"post": {"summary": summary, "requestBody": json_body(request),
                     "responses": dict({"200": answer(response, description)}, **errors(400, 404, 405, 413, 500))}}


# What an operation under a session declares: the cookie, and for a change
# the CSRF header too.
SESSION = [{"session": []}]
CHANGE = [{"session": [], "csrf": []}]
SECURITY_SCHEMES = {
    "session": {"type": "apiKey", "in": "cookie", "name": "pd_session",
                "description": "Set by POST /v1/login: HttpOnly, SameSite=Strict, Secure over TLS."},
    "csrf": {"type": "apiKey", "in": "header", "name": "X-CSRF-Token",
             "description": "The csrf of the sign-in's answer; an Origin field, when sent, must be this "
                            "server's own."},
}


def session_paths():
    return {
        "/v1/login": {"post": {
            "summary": "Sign in", "requestBody": json_body("LoginRequest"),
            "responses": dict({"200": dict(answer("SignedIn", "Signed in; the session cookie is set."),
                                           headers={"Set-Cookie": {"schema": TEXT}})},
                              **errors(400, 401, 403, 405, 413, 429, 503))}},
        "/v1/logout": {"post": {
            "summary": "Sign out", "security": CHANGE,
            "responses": dict({"200": answer("SignedOut", "The session is ended and the cookie cleared.")},
                              **errors(401, 403, 405))}},
        "/v1/session": {"get": {
            "summary": "Who is signed in, and the session's CSRF token", "security": SESSION,
            "responses": dict({"200": answer("SignedIn", "Signed in.")}, **errors(401, 405))}},
    }


def document():
    return {
        "openapi": "3.1.0",
        "info": {"title": "pricedesk-data serve", "version": "1",
                 "description": "Prices of the catalogue, on the same engine as pricedesk-data quote and deal. "
                                "Every answer is worked out from the request alone."},
        "servers": [{"url": "/"}],
        "paths": {
            "/v1/quote": post("Price one vehicle", "QuoteRequest", "QuoteAnswer",
                              "Priced; refused selections are notices."),
            "/v1/model": post("A model's styles with their prices and information text", "ModelRequest",
                              "ModelAnswer", "The styles, in the order of the style list."),
            "/v1/deal": post("The deal worksheet of a vehicle", "DealRequest", "DealAnswer",
                             "The figures of deal --json and the fields' labels."),
            "/v1/catalogue": {"get": {"summary": "Make files, makes, models and style codes",
                                      "responses": dict({"200": answer("Catalogue", "The listing.")},
                                                        **errors(405))}},
            "/v1/health": {"get": {"summary": "Whether the server answers",
                                   "responses": dict({"200": answer("Health", "Up.")}, **errors(405))}},
            "/v1/openapi.json": {"get": {"summary": "This document", "responses": {
                "200": {"description": "OpenAPI 3.1", "content": {"application/json": {"schema": {"type": "object"}}}}}}},
            "/": {"get": {"summary": "The build-and-price page", "responses": {
                "200": {"description": "The page", "content": {"text/html": {"schema": {"type": "string"}}}}}}},
            **session_paths(),
        },
        "components": {"schemas": schemas(), "securitySchemes": SECURITY_SCHEMES},
    }


if __name__ == "__main__":
    out = os.path.join(REPO, "web", "v1", "openapi.json")
    with open(out, "w") as f:
        json.dump(document(), f, indent=1)
        f.write("\n")
