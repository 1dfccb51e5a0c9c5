import { Carousel, Tooltip, Typography } from 'antd';
import banner1En from '../assets/banner-1-en.png';
import banner1 from '../assets/banner-1.png';
import banner2En from '../assets/banner-2-en.png';
import banner2 from '../assets/banner-2.png';
import { openUrl } from '../host';
import { t, useLanguage, type Language, type TextKey } from '../i18n';
import { MODES, ModeIcon, type Mode } from '../modes';
import { PRODUCT_WEBSITE } from '../settings';

// The banners' words are part of the pictures: each language has its own.
const BANNERS: Array<{ src: Record<Language, string>; alt: TextKey }> = [
  { src: { zh: banner1, en: banner1En }, alt: 'header.banner1' },
  { src: { zh: banner2, en: banner2En }, alt: 'header.banner2' },
];

function openWebsite() {
  openUrl(PRODUCT_WEBSITE).catch(() => {});
}

/** The mode title on the left, the banner carousel that links to the website on the right. */
export function Header({ mode }: { mode: Mode }) {
  const language = useLanguage();
  return (
    <div className="header">
      <Typography.Text className="title">
        <ModeIcon mode={mode} />
        {t(MODES[mode].title)}
      </Typography.Text>
      <Tooltip title={t('header.website')}>
        <div
          role="link"
          aria-label={t('header.website')}
          tabIndex={0}
          style={{ cursor: 'pointer' }}
          onClick={openWebsite}
          onKeyDown={(event) => {
            if (event.key === 'Enter') openWebsite();
          }}
        >
          {/* The link's name says where it goes; the pictures are not read out. */}
          <div aria-hidden>
            {/* Keyed by language: the carousel keeps the slides it was first given. */}
            <Carousel
              key={language}
              className="carousel"
              autoplay
              autoplaySpeed={3000}
              dots={false}
              arrows={false}
              draggable={false}
            >
              {BANNERS.map(({ src, alt }) => (
                <div key={alt} className="carousel-item">
                  <img src={src[language]} alt={t(alt)} />
                </div>
              ))}
            </Carousel>
          </div>
        </div>
      </Tooltip>
    </div>
  );
}
