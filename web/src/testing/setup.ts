// Tests compile components and services just in time, without zone.js.
import '@angular/compiler';
import { NgModule, provideZonelessChangeDetection } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { BrowserTestingModule, platformBrowserTesting } from '@angular/platform-browser/testing';
import { afterEach } from 'vitest';
import { removeFakeHost } from './fake-host';

@NgModule({ providers: [provideZonelessChangeDetection()] })
class ZonelessTestingModule {}

TestBed.initTestEnvironment([BrowserTestingModule, ZonelessTestingModule], platformBrowserTesting());

afterEach(() => {
  TestBed.resetTestingModule();
  removeFakeHost();
  // Windows share local storage; tests must not.
  localStorage.clear();
});
